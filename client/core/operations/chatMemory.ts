// A chat's memory and the tool results posted into a chat.
import type { SessionMemory } from '../records';
import { apiRequest, ApiRequestError } from '../transport';
import { asObject } from '../values';
import { sessionPath } from './shared';

export async function sessionMemory(address: string, sessionId: string): Promise<SessionMemory> {
  return asObject(await apiRequest(address, `${sessionPath(sessionId)}/memory`));
}

export interface SessionMemoryChanges {
  summaryText?: string;
  confirmedFacts?: unknown[];
  openQuestions?: unknown[];
  preferredStyle?: Record<string, unknown>;
}

export function patchSessionMemory(
  address: string,
  sessionId: string,
  changes: SessionMemoryChanges,
): Promise<unknown> {
  return apiRequest(address, `${sessionPath(sessionId)}/memory`, {
    method: 'PATCH',
    json: changes,
  });
}

/**
 * The one way views change a chat's memory: read it, build the changes from what was read, write
 * them back. The write is conditional on the revision that was read when the server keeps one
 * (If-Match); when someone else wrote in between, the memory is read again and `change` applied
 * once more. Against a server without revisions the requests are the plain read and PATCH.
 */
export async function updateSessionMemory(
  address: string,
  sessionId: string,
  change: (memory: SessionMemory) => SessionMemoryChanges,
): Promise<unknown> {
  for (let attempt = 1; ; attempt += 1) {
    const memory = await sessionMemory(address, sessionId);
    const revision = memory.revision;
    const conditional = typeof revision === 'number' && Number.isInteger(revision);
    try {
      return await apiRequest(address, `${sessionPath(sessionId)}/memory`, {
        method: 'PATCH',
        json: change(memory),
        headers: conditional ? { 'If-Match': `"${revision}"` } : undefined,
      });
    } catch (error) {
      const changedMeanwhile =
        error instanceof ApiRequestError &&
        (error.status === 412 || error.code === 'MEMORY_CHANGED');
      if (!conditional || !changedMeanwhile || attempt >= 2) throw error;
    }
  }
}

export function postSessionToolResult(
  address: string,
  sessionId: string,
  result: Record<string, unknown>,
): Promise<unknown> {
  return apiRequest(address, `${sessionPath(sessionId)}/tool-result`, {
    method: 'POST',
    json: result,
  });
}
