// What a chat's new messages and tasks make of desktop notifications. A chat's first read is what
// was already there: it only sets what is known, so signing in or opening a chat notifies nothing.
// After that, a teammate's new reply and a task that has just finished or failed are news; the
// user's own messages and approval requests (which alert on their own) never are. The news of one
// chat since the user last looked is one notification, replaced as more arrives.
import type { ChatMessage, Locale, ShellNotification, WorkspaceTask } from '../core';

export interface ChatNews {
  /** Who it comes from: the teammate's name, "AI" when unknown. */
  sender: string;
  text: string;
}

/** What is known of one chat: the ids of its messages, the status of each of its tasks. */
export interface KnownChat {
  messages?: ReadonlySet<string>;
  tasks?: ReadonlyMap<string, string>;
}

export const CHAT_NOTICE_PREFIX = 'chat:';

/** The teammates' replies among messages not seen before; none on the chat's first read. */
export function newReplies(
  known: ReadonlySet<string> | undefined,
  messages: readonly ChatMessage[],
): { known: Set<string>; news: ChatNews[] } {
  const next = new Set(known);
  const news: ChatNews[] = [];
  for (const message of messages) {
    if (next.has(message.id)) continue;
    next.add(message.id);
    if (!known || message.role !== 'assistant' || message.card?.type === 'APPROVAL') continue;
    const text = message.text || cardTitle(message);
    if (text) news.push({ sender: message.agentId || 'AI', text });
  }
  return { known: next, news };
}

function cardTitle(message: ChatMessage): string {
  const card = message.card;
  if (card?.type === 'OUTPUT') return card.artifactTitle;
  if (card?.type === 'TASK') return card.title ?? '';
  return '';
}

const ENDED = new Set(['SUCCESS', 'FAILED']);

/** Tasks that have finished or failed since they were last seen; none on the chat's first read. */
export function endedTasks(
  known: ReadonlyMap<string, string> | undefined,
  tasks: readonly WorkspaceTask[],
  locale: Locale,
): { known: Map<string, string>; news: ChatNews[] } {
  const next = new Map(known);
  const news: ChatNews[] = [];
  for (const task of tasks) {
    const before = next.get(task.id);
    next.set(task.id, task.status);
    if (!known || before === task.status || !ENDED.has(task.status)) continue;
    const title = task.title || task.id;
    const done = task.status === 'SUCCESS';
    news.push({
      sender: task.agent || 'AI',
      text:
        locale === 'zh'
          ? `${done ? '任务完成' : '任务失败'}:${title}`
          : `${done ? 'Task done' : 'Task failed'}: ${title}`,
    });
  }
  return { known: next, news };
}

const LINE_MAX = 120;

/** The first line with text, cut to a notification's length. */
export function firstLine(text: string): string {
  const line =
    text
      .split('\n')
      .map((l) => l.trim())
      .find((l) => l !== '') ?? '';
  return line.length > LINE_MAX ? `${line.slice(0, LINE_MAX - 1)}…` : line;
}

/**
 * The one notification of a chat's news, newest last: titled by who spoke last and the chat; a
 * burst says how many and shows the latest.
 */
export function chatNotice(
  chatId: string,
  chatName: string,
  news: readonly ChatNews[],
  locale: Locale,
): ShellNotification | null {
  const latest = news.at(-1);
  if (!latest) return null;
  const title = chatName ? `${latest.sender} · ${chatName}` : latest.sender;
  const line = firstLine(latest.text);
  const count =
    news.length > 1
      ? locale === 'zh'
        ? `${news.length} 条新消息`
        : `${news.length} new messages`
      : '';
  const body = count && line ? `${count}\n${line}` : count || line;
  return { id: `${CHAT_NOTICE_PREFIX}${chatId}`, title, body };
}

/** The chat a notification's id names, or null for other notifications. */
export function chatOfNotice(id: string): string | null {
  if (!id.startsWith(CHAT_NOTICE_PREFIX)) return null;
  const chatId = id.slice(CHAT_NOTICE_PREFIX.length);
  return chatId === '' ? null : chatId;
}
