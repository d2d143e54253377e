import type { Locale } from '../core';
import { chatTimeLabel, unreadBadgeText, type ChatRow } from './chatListRules';
import { localText } from '../core';

interface Props {
  row: ChatRow;
  locale: Locale;
  onSelect(row: ChatRow): void;
}

export function ChatRowButton({ row, locale, onSelect }: Props) {
  const direct = row.type === 'DIRECT';
  const badge = unreadBadgeText(row.unread);
  const unreadLabel = localText(`${row.unread} unread`, `${row.unread} 条未读`, locale);
  const label = [
    row.name,
    direct ? localText('Direct chat', '单聊', locale) : localText('Group chat', '群聊', locale),
    row.active ? localText('Current chat', '当前会话', locale) : null,
    badge ? unreadLabel : null,
  ]
    .filter(Boolean)
    .join(', ');
  return (
    <button
      type="button"
      className={row.active ? 'zc-row zc-row-active' : 'zc-row'}
      data-testid="native-chat-row"
      data-session-id={row.id}
      aria-current={row.active ? 'page' : undefined}
      aria-label={label}
      title={row.name}
      onClick={() => onSelect(row)}
    >
      <span className="zc-row-icon" aria-hidden="true">
        {row.icon}
      </span>
      <span className="zc-row-main">
        <span className="zc-row-line">
          <span className="zc-row-name">{row.name}</span>
          {row.lastMessageAt && (
            <span className="zc-row-time">
              {chatTimeLabel(row.lastMessageAt, new Date(), locale)}
            </span>
          )}
        </span>
        <span className="zc-row-line">
          <span className="zc-row-kind">
            {direct
              ? localText('Direct · private memory', '单聊 · 私域记忆', locale)
              : localText('Group · task collaboration', '群聊 · 任务协同', locale)}
          </span>
          {badge && (
            <span className="zc-badge" aria-label={unreadLabel}>
              {badge}
            </span>
          )}
        </span>
      </span>
    </button>
  );
}
