// Rules of the conversation list: rows, search, automatic selection and time labels.

export type ChatKind = 'DIRECT' | 'GROUP';
export type Locale = 'en' | 'zh';

export interface ChatSessionLike {
  id: string;
  projectId?: string | null;
  type: ChatKind;
  name?: string | null;
  memberId?: string | null;
  lastMessageAt?: string | null;
  unreadCount?: number | null;
}

export interface ChatRow {
  id: string;
  projectId: string | null;
  memberId: string | null;
  type: ChatKind;
  name: string;
  icon: string;
  lastMessageAt: string | null;
  unread: number;
  active: boolean;
}

export function toChatRows(
  sessions: readonly ChatSessionLike[],
  currentSessionId: string | null,
  unseenActivityCount: number,
): ChatRow[] {
  return sessions.map((s) => {
    const active = s.id === currentSessionId;
    const base = s.unreadCount && s.unreadCount > 0 ? s.unreadCount : 0;
    return {
      id: s.id,
      projectId: s.projectId || null,
      memberId: s.memberId || null,
      type: s.type,
      // These two defaults stay English in both locales.
      name: s.name || (s.type === 'DIRECT' ? 'Direct chat' : 'Team chat'),
      icon: s.type === 'DIRECT' ? '◐' : '👥',
      lastMessageAt: s.lastMessageAt || null,
      unread: base + (active ? Math.max(0, unseenActivityCount) : 0),
      active,
    };
  });
}

const kindKeywords: Record<Locale, Record<ChatKind, string>> = {
  en: { DIRECT: 'direct private memory', GROUP: 'group task collaboration' },
  zh: { DIRECT: '单聊 私域记忆', GROUP: '群聊 任务协同' },
};

export function filterChatRows<R extends Pick<ChatRow, 'name' | 'type'>>(
  rows: readonly R[],
  search: string,
  locale: Locale,
): R[] {
  const query = search.trim().toLowerCase();
  if (!query) return [...rows];
  return rows.filter((row) =>
    `${row.name} ${kindKeywords[locale][row.type]}`.toLowerCase().includes(query),
  );
}

/** The chat to make current when none is: the first group chat, else the first chat. */
export function autoSelectTarget<S extends ChatSessionLike>(sessions: readonly S[]): S | null {
  return sessions.find((s) => s.type === 'GROUP') ?? sessions[0] ?? null;
}

export function unreadBadgeText(unread: number): string | null {
  if (unread <= 0) return null;
  return unread > 99 ? '99+' : String(unread);
}

export function chatTimeLabel(iso: string | null | undefined, now: Date, locale: Locale): string {
  if (!iso) return '';
  const at = new Date(iso);
  if (Number.isNaN(at.getTime())) return '';
  const sameDay =
    at.getFullYear() === now.getFullYear() &&
    at.getMonth() === now.getMonth() &&
    at.getDate() === now.getDate();
  if (!sameDay) return `${at.getMonth() + 1}/${at.getDate()}`;
  const minutes = String(at.getMinutes()).padStart(2, '0');
  if (locale === 'zh') return `${String(at.getHours()).padStart(2, '0')}:${minutes}`;
  const hour12 = at.getHours() % 12 === 0 ? 12 : at.getHours() % 12;
  return `${hour12}:${minutes} ${at.getHours() < 12 ? 'AM' : 'PM'}`;
}
