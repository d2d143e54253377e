import { useEffect, useRef, useState, type ReactNode } from 'react';
import { localText, navigate, useAppStore, type NavigationTab, type TabId } from '../core';
import { registerToastAccess } from '../ui';
import { Announcer } from './Announcer';
import { DrawerHost } from './DrawerHost';
import {
  useFileDrops,
  useHealthPoll,
  useKeyboardNavMode,
  useLiveUpdates,
  useShortcuts,
  useTabWarmUp,
  useWindowTitle,
} from './layoutEffects';
import { Navigation } from './Navigation';
import { activeTabFor } from './navigation';
import { PendingTabPage } from './PendingTabPage';
import { useRegistry } from './registry';
import { useRoutePath } from './router';
import { SkipLink } from './SkipLink';
import { Slot } from './Slot';
import { TitleBar } from './TitleBar';
import { useMediaQuery, WIDE_QUERY } from './useMediaQuery';
import './Layout.css';

export function Layout({ children }: { children: ReactNode }) {
  const { routes, tabs } = useRegistry();
  const locale = useAppStore((s) => s.locale);
  const path = useRoutePath();
  const wide = useMediaQuery(WIDE_QUERY);
  const main = useRef<HTMLElement>(null);
  // The pressed tab, remembered with the route it was pressed on: any route change clears it.
  const [pending, setPending] = useState<{ tab: TabId; path: string } | null>(null);
  const activeTab = activeTabFor(routes, path);
  const pendingTab =
    pending && pending.path === path && pending.tab !== activeTab ? pending.tab : null;
  const pendingEntry = pendingTab ? tabs.find((t) => t.id === pendingTab) : undefined;

  useEffect(() => {
    registerToastAccess();
  }, []);
  useWindowTitle(path);
  useKeyboardNavMode();
  useShortcuts();
  useHealthPoll();
  useLiveUpdates();
  useFileDrops();
  const warmUp = useTabWarmUp();

  const go = (tab: NavigationTab) => {
    setPending({ tab: tab.id, path });
    navigate(tab.path, { lowPriority: true });
    warmUp(tab.id, 0);
  };

  return (
    <div className="z-layout" data-testid="native-shell">
      <SkipLink target={main} />
      <Announcer />
      <TitleBar />
      <Slot name="aboveMain" />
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
      {!wide && pendingEntry ? <PendingTabPage tab={pendingEntry} /> : null}
      <Slot name="background" />
      <DrawerHost />
      <Slot name="overlays" />
    </div>
  );
}
