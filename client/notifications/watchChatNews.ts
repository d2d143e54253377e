// Follows the chats' messages and tasks as they reach the query cache (from polls, or from the
// live stream writing into the same keys) and raises one desktop notification per chat for what
// is new while the user looks elsewhere.
import type { QueryClient } from '@tanstack/react-query';
import {
  cacheKeys,
  type ChatDetail,
  type Locale,
  type ShellNotification,
  type WorkspaceTask,
} from '../core';
import { chatNotice, endedTasks, newReplies, type ChatNews, type KnownChat } from './replyRules';

export interface ChatNewsDeps {
  backendUrl(): string;
  locale(): Locale;
  /** Notifications on, and this chat not muted. */
  wanted(chatId: string): boolean;
  /** Resolves with whether the notification reached the user (the window was out of sight). */
  show(notice: ShellNotification, onActivated: () => void): Promise<boolean>;
  openChat(chatId: string, projectId: string | null): void;
  setUnread(unread: boolean): void;
}

export interface ChatNewsWatch {
  /** The user looks at the window again: what was told is read. */
  looked(): void;
  /** Opens the chat a notification named. */
  open(chatId: string): void;
  stop(): void;
}

/** The chat the key reads the messages or tasks of, on the given server; null for other keys. */
export function chatOfKey(key: readonly unknown[], url: string): string | null {
  const [family, keyUrl, chatId, ...rest] = key;
  if (family !== 'session-detail' && family !== 'session-tasks') return null;
  if (rest.length > 0 || keyUrl !== url || typeof chatId !== 'string' || chatId === '') return null;
  return chatId;
}

function isList<T>(value: unknown): value is T[] {
  return Array.isArray(value);
}

function isDetail(value: unknown): value is ChatDetail {
  const v = value as Partial<ChatDetail> | null;
  return typeof v === 'object' && v !== null && isList(v.messages) && typeof v.session === 'object';
}

export function watchChatNews(cache: QueryClient, deps: ChatNewsDeps): ChatNewsWatch {
  const known = new Map<string, KnownChat>();
  // The news of each chat since the user last looked, so a burst stays one notification.
  const pending = new Map<string, ChatNews[]>();
  let unread = false;

  const detailOf = (chatId: string): ChatDetail | undefined => {
    const data = cache.getQueryData(cacheKeys.chatDetail(deps.backendUrl(), chatId));
    return isDetail(data) ? data : undefined;
  };

  const open = (chatId: string) => {
    deps.openChat(chatId, detailOf(chatId)?.session.projectId ?? null);
  };

  const tell = async (chatId: string, news: ChatNews[]) => {
    if (news.length === 0 || !deps.wanted(chatId)) return;
    const all = [...(pending.get(chatId) ?? []), ...news];
    pending.set(chatId, all);
    const notice = chatNotice(chatId, detailOf(chatId)?.session.name ?? '', all, deps.locale());
    if (!notice) return;
    if (await deps.show(notice, () => open(chatId))) {
      if (!unread) deps.setUnread(true);
      unread = true;
    } else {
      // Not shown: the user is looking, or nothing can show it. Either way it starts afresh.
      pending.delete(chatId);
    }
  };

  const unsubscribe = cache.getQueryCache().subscribe((event) => {
    if (event.type !== 'updated' || event.action.type !== 'success') return;
    const chatId = chatOfKey(event.query.queryKey, deps.backendUrl());
    if (!chatId) return;
    const family = event.query.queryKey[0];
    const data: unknown = event.query.state.data;
    const chat = known.get(chatId) ?? {};
    if (family === 'session-detail' && isDetail(data)) {
      const { known: messages, news } = newReplies(chat.messages, data.messages);
      known.set(chatId, { ...chat, messages });
      void tell(chatId, news);
    } else if (family === 'session-tasks' && isList<WorkspaceTask>(data)) {
      const { known: tasks, news } = endedTasks(chat.tasks, data, deps.locale());
      known.set(chatId, { ...chat, tasks });
      void tell(chatId, news);
    }
  });

  return {
    looked() {
      pending.clear();
      if (unread) deps.setUnread(false);
      unread = false;
    },
    open,
    stop: unsubscribe,
  };
}
