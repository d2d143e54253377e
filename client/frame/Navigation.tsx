import { useRef, type MouseEvent, type PointerEvent } from 'react';
import { localText, useAppStore, type NavigationTab, type TabId } from '../core';
import { NotificationBadge } from './NotificationBadge';
import { useRegistry } from './registry';
import { useUnreadNotificationCount } from './useNotifications';
import './Navigation.css';

// A click that follows a touch release within this window is the touch's own click.
const TOUCH_CLICK_WINDOW_MS = 650;
const HOVER_WARM_UP_MS = 400;

export interface NavigationProps {
  activeTab: TabId;
  /** The pressed tab that is not yet active, shown as active meanwhile. */
  pendingTab: TabId | null;
  onPending(tab: TabId): void;
  onGo(tab: NavigationTab): void;
  warmUp(tab: TabId, delayMs: number): void;
}

export function Navigation({ activeTab, pendingTab, onPending, onGo, warmUp }: NavigationProps) {
  const { tabs } = useRegistry();
  const locale = useAppStore((s) => s.locale);
  const lastTouchRelease = useRef(-Infinity);
  const shownTab = pendingTab ?? activeTab;
  const unread = useUnreadNotificationCount();

  const handlers = (tab: NavigationTab) => {
    const inactive = tab.id !== activeTab;
    return {
      onPointerEnter: (e: PointerEvent) => {
        if (e.pointerType !== 'touch') warmUp(tab.id, HOVER_WARM_UP_MS);
      },
      onPointerDown: () => {
        if (!inactive) return;
        onPending(tab.id);
        warmUp(tab.id, 0);
      },
      onPointerUp: (e: PointerEvent) => {
        if (e.pointerType !== 'touch' || !inactive) return;
        e.preventDefault();
        lastTouchRelease.current = e.timeStamp;
        onGo(tab);
      },
      onClick: (e: MouseEvent) => {
        if (e.timeStamp - lastTouchRelease.current < TOUCH_CLICK_WINDOW_MS) return;
        if (inactive) onGo(tab);
      },
      'aria-keyshortcuts': `Meta+${tab.position} Control+${tab.position}`,
    };
  };

  return (
    <nav
      className="z-nav"
      aria-label={localText('Primary workspace navigation', '主工作区导航', locale)}
      data-testid="native-nav"
    >
      <span className="z-nav__mark" aria-hidden="true">
        Y
      </span>
      <ul className="z-nav__tabs">
        {tabs.map((tab) => {
          const label = localText(tab.label.en, tab.label.zh, locale);
          const current = tab.id === shownTab;
          return (
            <li key={tab.id} className="z-nav__item">
              <button
                type="button"
                className={`z-nav__tab${current ? ' z-nav__tab--active' : ''}`}
                aria-label={label}
                title={label}
                aria-current={current ? 'page' : undefined}
                aria-describedby={tab.notificationBadge && unread > 0 ? 'z-nav-badge' : undefined}
                data-testid={`native-nav-${tab.id}`}
                data-active={current ? 'true' : 'false'}
                {...handlers(tab)}
              >
                <span className="z-nav__icon" aria-hidden="true">
                  {tab.icon}
                </span>
                <span className="z-nav__label" aria-hidden="true">
                  {label}
                </span>
                {tab.notificationBadge ? (
                  <NotificationBadge id="z-nav-badge" count={unread} />
                ) : null}
              </button>
            </li>
          );
        })}
      </ul>
    </nav>
  );
}
