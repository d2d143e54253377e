import { localText, useAppStore } from '../core';
import { badgeText } from './navigation';

export function NotificationBadge({ id, count }: { id: string; count: number }) {
  const locale = useAppStore((s) => s.locale);
  const text = badgeText(count);
  if (!text) return null;
  return (
    <span className="z-nav__badge" data-testid="native-nav-badge" data-count={count}>
      {/* Drawn as a glyph: the count is read from the description below, not from the name. */}
      <span aria-hidden="true" data-glyph={text} />
      <span className="sr-only" id={id}>
        {localText(`${count} unread`, `${count} 条未读`, locale)}
      </span>
    </span>
  );
}
