// A chat: its record with messages, its settings, and the direct chat with one AI.
import {
  normalizeMessage,
  normalizeSession,
  normalizeSessionAgent,
  normalizeSessionSettings,
} from '../normalize';
import type { ChatMessage, ChatSession, SessionAgent, SessionSettings } from '../records';
import { apiRequest } from '../transport';
import { asObject, isObject } from '../values';
import { itemsOf, sessionAgentListRequest, withoutUnset, sessionPath } from './shared';

export interface ChatDetail {
  session: ChatSession;
  messages: ChatMessage[];
}

function timeOf(message: ChatMessage): number {
  const t = Date.parse(message.createdAt);
  return Number.isNaN(t) ? Number.POSITIVE_INFINITY : t;
}

// Polled answers come back as the very same value while their text is unchanged
// (`sameWhenUnchanged`); what was made from one is kept beside it, so an unchanged poll
// normalises nothing and hands the same records on.
const messagesMade = new WeakMap<object, ChatMessage[]>();

/** A chat's own record as the server sends it. */
export function chatRecord(address: string, sessionId: string): Promise<unknown> {
  return apiRequest(address, sessionPath(sessionId));
}

/**
 * A chat and its messages. A caller that keeps the chat's record (`chatRecord`) passes it and
 * saves reading it again; the events are always read.
 */
export async function sessionDetail(
  address: string,
  sessionId: string,
  record?: Promise<unknown>,
): Promise<ChatDetail> {
  const [session, events] = await Promise.all([
    record ?? chatRecord(address, sessionId),
    apiRequest(address, `${sessionPath(sessionId)}/events?limit=80`, { sameWhenUnchanged: true }),
  ]);
  let messages = isObject(events) ? messagesMade.get(events) : undefined;
  if (messages === undefined) {
    messages = messagesOf(address, events);
    if (isObject(events)) messagesMade.set(events, messages);
  }
  return { session: normalizeSession(session), messages };
}

function messagesOf(address: string, events: unknown): ChatMessage[] {
  const messages = itemsOf(events)
    .map((e) => normalizeMessage(address, e))
    .filter((m): m is ChatMessage => m !== undefined);
  // Array.prototype.sort is stable, so events with equal times keep the server's order.
  messages.sort((a, b) => {
    const ta = timeOf(a);
    const tb = timeOf(b);
    return ta === tb ? 0 : ta < tb ? -1 : 1;
  });
  return messages;
}

export async function sessionSettings(
  address: string,
  sessionId: string,
): Promise<SessionSettings> {
  const [session, agents] = await Promise.all([
    apiRequest(address, sessionPath(sessionId)),
    sessionAgentListRequest(address, sessionId),
  ]);
  return normalizeSessionSettings(session, agents);
}

export interface SessionPatch {
  title?: string;
  reportPolicy?: string;
  governanceLevel?: string;
  pinned?: boolean;
  status?: 'ARCHIVED' | 'DELETED' | string;
  [member: string]: unknown;
}

export async function updateSession(
  address: string,
  sessionId: string,
  patch: SessionPatch,
): Promise<SessionSettings> {
  const answer = await apiRequest(address, sessionPath(sessionId), {
    method: 'PATCH',
    json: patch,
  });
  return normalizeSessionSettings(answer);
}

export interface DirectSessionInput {
  projectId?: string | null;
  memberId?: string | null;
  name: string;
  roleTitle: string;
  responsibility: string;
  skillPackageIds?: string[];
}

export interface DirectChat {
  session: ChatSession;
  agent: SessionAgent | null;
}

export async function openDirectSession(
  address: string,
  input: DirectSessionInput,
): Promise<DirectChat> {
  const answer = asObject(
    await apiRequest(address, '/workspace/direct-session', {
      method: 'POST',
      json: withoutUnset({
        projectId: input.projectId,
        memberId: input.memberId,
        name: input.name,
        roleTitle: input.roleTitle,
        responsibility: input.responsibility,
        skillPackageIds: input.skillPackageIds,
      }),
    }),
  );
  return {
    session: normalizeSession(answer.session),
    agent: isObject(answer.agent) ? normalizeSessionAgent(answer.agent) : null,
  };
}
