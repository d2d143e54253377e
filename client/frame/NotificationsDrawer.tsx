import { localText, useAppStore } from '../core';
import { InlineStatusBox } from '../ui';
import { useNotificationsList } from './useNotifications';
import './NotificationsDrawer.css';

function localDateTime(iso: string): string {
  const date = new Date(iso);
  return Number.isNaN(date.getTime()) ? '' : date.toLocaleString();
}

/** The drawer's list is read whether it is open or not, so the badge can show before its own first read. */
export function NotificationReads(): null {
  useNotificationsList();
  return null;
}

export function NotificationsDrawerBody() {
  const { data: items, isError } = useNotificationsList();
  const failed = isError && !items;
  const locale = useAppStore((s) => s.locale);
  const t = (en: string, zh: string) => localText(en, zh, locale);

  if (failed) {
    return (
      <div data-testid="native-notifications-drawer">
        <InlineStatusBox tone="danger">
          {t('Could not load notifications.', '通知加载失败。')}
        </InlineStatusBox>
      </div>
    );
  }
  if (!items) {
    return (
      <div data-testid="native-notifications-drawer">
        <InlineStatusBox>{t('Loading…', '加载中…')}</InlineStatusBox>
      </div>
    );
  }
  if (items.length === 0) {
    return (
      <div
        className="z-notifications z-notifications--empty"
        data-testid="native-notifications-drawer"
      >
        <p className="z-notifications__empty">{t('Nothing here. Quiet day.', '清净的一天。')}</p>
      </div>
    );
  }
  return (
    <div className="z-notifications" data-testid="native-notifications-drawer">
      <ul className="z-notifications__list">
        {items.map((n) => (
          <li
            key={n.id}
            className={`z-notification${n.read ? '' : ' z-notification--unread'}`}
            data-testid="native-notification-item"
            data-read={n.read ? 'true' : 'false'}
          >
            <strong className="z-notification__title">{n.title}</strong>
            {n.body ? <p className="z-notification__body">{n.body}</p> : null}
            <time className="z-notification__time" dateTime={n.createdAt}>
              {localDateTime(n.createdAt)}
            </time>
          </li>
        ))}
      </ul>
    </div>
  );
}
