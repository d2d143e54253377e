// Requests several operations share: the project, chat and chat-member lists.
import { apiRequest, pathSegment } from '../transport';
import { asList, asObject, isEmpty, isObject, upper } from '../values';

/** The answer's `items`, else the empty list. */
export function itemsOf(answer: unknown): unknown[] {
  return asList(asObject(answer).items);
}

/** A list answer that some servers send bare and others wrap in `items`. */
export function listOf(answer: unknown): unknown[] {
  return Array.isArray(answer) ? answer : itemsOf(answer);
}

/** Copies the record without members that hold no value (undefined or null). */
export function withoutUnset<T extends Record<string, unknown>>(record: T): Partial<T> {
  const out: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(record)) {
    if (value !== undefined && value !== null) out[key] = value;
  }
  return out as Partial<T>;
}

/** The value when it is not empty ("", null, 0, false), else undefined so it is left out. */
export function unlessEmpty<T>(value: T): T | undefined {
  return isEmpty(value) ? undefined : value;
}

/** The request path of a chat. */
export const sessionPath = (id: string) => `/workspace/sessions/${pathSegment(id)}`;

export async function projectListRequest(address: string): Promise<unknown[]> {
  return itemsOf(await apiRequest(address, '/workspace/projects'));
}

export async function sessionListRequest(address: string): Promise<unknown[]> {
  const answer = await apiRequest(
    address,
    '/workspace/sessions?limit=80&slim=true&withTotal=false',
  );
  return itemsOf(answer).filter((s) => {
    const status = isObject(s) && !isEmpty(s.status) ? s.status : 'ACTIVE';
    return status !== 'DELETED';
  });
}

/** The AI members of a chat; no chat, or any failure, gives the empty list. */
export async function sessionAgentListRequest(
  address: string,
  sessionId: string | null | undefined,
): Promise<unknown[]> {
  if (!sessionId) return [];
  try {
    const answer = await apiRequest(
      address,
      `/workspace/sessions/${pathSegment(sessionId)}/session-agents`,
    );
    return itemsOf(answer).filter((a) => {
      const status = isObject(a) && !isEmpty(a.status) ? upper(a.status) : 'ACTIVE';
      return status !== 'ARCHIVED';
    });
  } catch {
    return [];
  }
}

/** Runs a read whose failure the caller counts as "no answer". */
export async function orNull<T>(request: Promise<T>): Promise<T | null> {
  try {
    return await request;
  } catch {
    return null;
  }
}
