import { useEffect, useRef, useState, type ReactNode } from 'react';
import { ActivityPanel, TaskAuditHost, TaskBar } from '../chats';
import { localText, useAppStore } from '../core';
import { Announcer } from './Announcer';
import {
  useFileDrops,
  useHealthPoll,
  useKeyboardNavMode,
  useShortcuts,
  useTabWarmUp,
  useWindowTitle,
} from './layoutEffects';
import { Navigation } from './Navigation';
import { activeTabFor, type NavTab, type TabId } from './navigation';
import { NotificationsDrawer } from './NotificationsDrawer';
import { PendingTabPage } from './PendingTabPage';
import { WorkspaceDrawers } from './WorkspaceDrawers';
import { navigate, useRoutePath } from './router';
import { SettingsDrawer } from './SettingsDrawer';
import { SkipLink } from './SkipLink';
import { TitleBar } from './TitleBar';
import { registerToastAccess } from './toasts';
import { useMediaQuery, WIDE_QUERY } from './useMediaQuery';
import './Layout.css';

export function Layout({ children }: { children: ReactNode }) {
  const locale = useAppStore((s) => s.locale);
  const path = useRoutePath();
  const wide = useMediaQuery(WIDE_QUERY);
  const main = useRef<HTMLElement>(null);
  // The pressed tab, remembered with the route it was pressed on: any route change clears it.
  const [pending, setPending] = useState<{ tab: TabId; path: string } | null>(null);
  const activeTab = activeTabFor(path);
  const pendingTab =
    pending && pending.path === path && pending.tab !== activeTab ? pending.tab : null;

  useEffect(() => {
    registerToastAccess();
  }, []);
  useWindowTitle(path);
  useKeyboardNavMode();
  useShortcuts();
  useHealthPoll();
  useFileDrops();
  const warmUp = useTabWarmUp();

  const go = (tab: NavTab) => {
    setPending({ tab: tab.id, path });
    navigate(tab.path, { lowPriority: true });
    warmUp(tab.id, 0);
  };

  return (
    <div className="z-layout" data-testid="native-shell">
      <SkipLink target={main} />
      <Announcer />
      <TitleBar />
      {/* The in-flight tasks bar, the recent activity panel and the reminders banner go here. */}
      <TaskBar />
      <ActivityPanel />
      <main
        ref={main}
        id="main"
        className="z-layout__main"
        tabIndex={-1}
        aria-label={localText('Current workspace', '当前工作区', locale)}
        data-testid="native-main"
      >
        {children}
      </main>
      <Navigation
        activeTab={activeTab}
        pendingTab={pendingTab}
        onPending={(tab) => setPending({ tab, path })}
        onGo={go}
        warmUp={warmUp}
      />
      {!wide && pendingTab && pendingTab !== 'chats' ? <PendingTabPage tab={pendingTab} /> : null}
      <SettingsDrawer />
      <NotificationsDrawer />
      <WorkspaceDrawers />
      <TaskAuditHost />
    </div>
  );
}
