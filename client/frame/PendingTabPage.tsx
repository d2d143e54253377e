import { localText, useAppStore, type NavigationTab } from '../core';
import './PendingTabPage.css';

// Covers the screen on narrow windows between pressing a tab and its screen being ready.
export function PendingTabPage({ tab }: { tab: NavigationTab }) {
  const locale = useAppStore((s) => s.locale);
  const page = tab.pendingPage;
  if (!page) return null;
  return (
    <div className="z-pending-tab" aria-busy="true" data-testid={page.pageId}>
      <header className="z-pending-tab__header">
        <h1>{localText(tab.label.en, tab.label.zh, locale)}</h1>
        <p data-testid={page.subId}>{localText(page.subline.en, page.subline.zh, locale)}</p>
      </header>
      <div className="z-pending-tab__card z-shimmer" />
      <div className="z-pending-tab__card z-shimmer" />
      <div className="z-pending-tab__card z-shimmer" />
    </div>
  );
}
