// A chat: its record with messages, its settings, and the direct chat with one AI.
import {
  normalizeMessage,
  normalizeSession,
  normalizeSessionAgent,
  normalizeSessionSettings,
} from '../normalize';
import type { ChatMessage, ChatSession, SessionAgent, SessionSettings } from '../records';
import { apiRequest } from '../transport';
import { asObject, isObject, textOf } from '../values';
import { itemsOf, sessionAgentListRequest, withoutUnset, sessionPath } from './shared';

export interface ChatDetail {
  session: ChatSession;
  messages: ChatMessage[];
  /** The chat's events as the server sent them; the messages are made from these. */
  events?: readonly unknown[];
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
  const items = itemsOf(events);
  let messages = messagesMade.get(items);
  if (messages === undefined) {
    messages = messagesOf(address, items);
    messagesMade.set(items, messages);
  }
  return { session: normalizeSession(session), messages, events: items };
}

/** What adding words to a streaming reply does to a cached chat. */
export type ReplyTextChange =
  /** The chat with the words added, as a fresh read would show it. */
  | { kind: 'added'; detail: ChatDetail }
  /** The cached copy already holds these words. */
  | { kind: 'held' }
  /** The cached copy lacks the reply or some words before these: read the chat again. */
  | { kind: 'missing' };

/**
 * Adds `text` to the body of the event `eventId` at `at` (UTF-16 code units, the length of the
 * body before the words). Words the copy partly holds are added from where it ends.
 */
export function addReplyText(
  address: string,
  detail: ChatDetail,
  eventId: string,
  at: number,
  text: string,
): ReplyTextChange {
  const events = detail.events;
  const index = events ? events.findIndex((e) => isObject(e) && textOf(e.id) === eventId) : -1;
  if (!events || index < 0) return { kind: 'missing' };
  const event = asObject(events[index]);
  const body = typeof event.body === 'string' ? event.body : '';
  if (at > body.length) return { kind: 'missing' };
  if (at + text.length <= body.length) return { kind: 'held' };
  const next = [...events];
  next[index] = { ...event, body: body + text.slice(body.length - at) };
  return {
    kind: 'added',
    detail: { ...detail, messages: messagesOf(address, next), events: next },
  };
}

function messagesOf(address: string, events: readonly unknown[]): ChatMessage[] {
  const messages = events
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
