import { localText, useAppStore } from '../core';
import { NAV_TABS, PENDING_TAB_PAGES, type TabId } from './navigation';
import './PendingTabPage.css';

// Covers the screen on narrow windows between pressing a tab and its screen being ready.
export function PendingTabPage({ tab }: { tab: TabId }) {
  const locale = useAppStore((s) => s.locale);
  const page = PENDING_TAB_PAGES[tab];
  const navTab = NAV_TABS.find((t) => t.id === tab);
  if (!page || !navTab) return null;
  return (
    <div className="z-pending-tab" aria-busy="true" data-testid={page.pageId}>
      <header className="z-pending-tab__header">
        <h1>{localText(navTab.en, navTab.zh, locale)}</h1>
        <p data-testid={page.subId}>{localText(page.en, page.zh, locale)}</p>
      </header>
      <div className="z-pending-tab__card z-shimmer" />
      <div className="z-pending-tab__card z-shimmer" />
      <div className="z-pending-tab__card z-shimmer" />
    </div>
  );
}
