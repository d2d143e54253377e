// The AI members of a chat.
import { normalizeSessionAgent } from '../normalize';
import type { SessionAgent } from '../records';
import { apiRequest, pathSegment } from '../transport';
import { sessionAgentListRequest, withoutUnset, sessionPath } from './shared';

/** The chat's AI members as the server sends them (archived ones left out); any failure gives none. */
export function sessionMembers(address: string, sessionId: string): Promise<unknown[]> {
  return sessionAgentListRequest(address, sessionId);
}

export async function agentBoard(address: string, sessionId: string): Promise<SessionAgent[]> {
  return (await sessionAgentListRequest(address, sessionId)).map(normalizeSessionAgent);
}

export interface NewSessionAgent {
  name: string;
  roleTitle: string;
  baseAgentId?: string | null;
  responsibility: string;
  skillPackageIds?: string[];
}

export async function addSessionAgent(
  address: string,
  sessionId: string,
  input: NewSessionAgent,
): Promise<SessionAgent> {
  const answer = await apiRequest(address, `${sessionPath(sessionId)}/session-agents`, {
    method: 'POST',
    json: withoutUnset({
      name: input.name,
      roleTitle: input.roleTitle,
      baseAgentId: input.baseAgentId,
      responsibility: input.responsibility,
      skillPackageIds: input.skillPackageIds,
    }),
  });
  return normalizeSessionAgent(answer);
}

export async function updateSessionAgent(
  address: string,
  sessionAgentId: string,
  patch: Record<string, unknown>,
): Promise<SessionAgent> {
  const answer = await apiRequest(
    address,
    `/workspace/session-agents/${pathSegment(sessionAgentId)}`,
    { method: 'PATCH', json: patch },
  );
  return normalizeSessionAgent(answer);
}
