import { useCallback, useEffect, useRef } from 'react';
import { useQueryClient, type QueryClient } from '@tanstack/react-query';
import {
  AppEvents,
  cacheFamily,
  fireAppEvent,
  navigate,
  paths,
  makeLocalId,
  pingBackend,
  pollClock,
  setWindowTitle,
  startLiveUpdates,
  subscribeFileDrops,
  subscribeUploadProgress,
  uploadDroppedFiles,
  uploadProgressAvailable,
  useAppStore,
  type TabId,
  type WarmUpContext,
} from '../core';
import { windowTitleFor } from './navigation';
import type { NativeDropDeps, UploadingItems } from './nativeDrop';
import { useRegistry } from './registry';
import { FOCUS_EVENT_DELAY_MS, isKeyboardNavKey, shortcutFor } from './shortcuts';

// The layout's window-wide behaviour, one hook per concern.

export const HEALTH_POLL_MS = 15_000;

export function useWindowTitle(path: string): void {
  const { routes } = useRegistry();
  useEffect(() => {
    setWindowTitle(windowTitleFor(routes, path)).catch(() => {
      // The document title is set even when the native one fails; nothing else to do.
    });
  }, [routes, path]);
}

export function useKeyboardNavMode(): void {
  useEffect(() => {
    const root = document.documentElement;
    const on = (e: KeyboardEvent) => {
      if (isKeyboardNavKey(e.key)) root.classList.add('zarnu-keyboard-nav');
    };
    const off = () => root.classList.remove('zarnu-keyboard-nav');
    window.addEventListener('keydown', on, true);
    window.addEventListener('pointerdown', off, true);
    window.addEventListener('touchstart', off, true);
    window.addEventListener('mousedown', off, true);
    return () => {
      window.removeEventListener('keydown', on, true);
      window.removeEventListener('pointerdown', off, true);
      window.removeEventListener('touchstart', off, true);
      window.removeEventListener('mousedown', off, true);
      off();
    };
  }, []);
}

function fireLater(name: typeof AppEvents.focusComposer | typeof AppEvents.focusChatSearch): void {
  window.setTimeout(() => fireAppEvent(name), FOCUS_EVENT_DELAY_MS);
}

export function useShortcuts(): void {
  const { tabs } = useRegistry();
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      const action = shortcutFor(event);
      if (!action) return;
      const store = useAppStore.getState();
      switch (action.kind) {
        case 'escape': {
          const anyOpen =
            store.taskAuditId !== null ||
            store.openDrawer !== null ||
            store.activityOpen ||
            store.mobileSidebarOpen ||
            store.replyingTo !== null;
          if (!anyOpen) return;
          useAppStore.setState({
            taskAuditId: null,
            openDrawer: null,
            activityOpen: false,
            mobileSidebarOpen: false,
            replyingTo: null,
          });
          event.preventDefault();
          return;
        }
        case 'tab': {
          const tab = tabs.find((t) => t.position === action.position);
          if (!tab) return;
          event.preventDefault();
          navigate(tab.path);
          if (action.position === 1) fireLater(AppEvents.focusComposer);
          return;
        }
        case 'search':
          event.preventDefault();
          navigate(paths.chats());
          store.setMobileSidebarOpen(true);
          fireLater(AppEvents.focusChatSearch);
          return;
        case 'composer':
          event.preventDefault();
          navigate(paths.chats());
          store.setMobileSidebarOpen(false);
          fireLater(AppEvents.focusComposer);
          return;
      }
    };
    // Capture phase: the frame sees the key before any view does.
    window.addEventListener('keydown', onKeyDown, true);
    return () => window.removeEventListener('keydown', onKeyDown, true);
  }, [tabs]);
}

export function useHealthPoll(): void {
  const backendUrl = useAppStore((s) => s.backendUrl);
  useEffect(() => {
    let live = true;
    let lastPing = 0;
    const ping = () => {
      lastPing = Date.now();
      void pingBackend(backendUrl).then((result) => {
        // A late answer for an address no longer in use must not paint the status.
        if (!live) return;
        const { backend, setBackend } = useAppStore.getState();
        // The same offline answer again shows nothing new; every online answer does (the
        // status dot beats for it).
        const sameOffline =
          !result.ok &&
          !backend.online &&
          backend.url === backendUrl &&
          backend.latencyMs === result.latency_ms;
        if (sameOffline) return;
        setBackend({ online: result.ok, latencyMs: result.latency_ms, url: backendUrl });
      });
    };
    // Nobody sees the status while the window is hidden: the clock makes no checks then, and
    // one is made the moment the window is shown again if a check fell due meanwhile.
    const onVisibility = () => {
      if (document.visibilityState !== 'hidden' && Date.now() - lastPing >= HEALTH_POLL_MS) ping();
    };
    // A check just made when the window was shown stands in for the beat's.
    const tick = () => {
      if (Date.now() - lastPing >= HEALTH_POLL_MS / 2) ping();
    };
    ping();
    const timer = pollClock.every(tick, HEALTH_POLL_MS);
    document.addEventListener('visibilitychange', onVisibility);
    // A live stream that opens proves the server answers; while it is healthy the checks are
    // far apart, so a status still offline from before is checked at once.
    const unwatch = useAppStore.subscribe((state, before) => {
      if (state.liveUpdates && !before.liveUpdates && !state.backend.online) ping();
    });
    return () => {
      live = false;
      pollClock.stop(timer);
      unwatch();
      document.removeEventListener('visibilitychange', onVisibility);
    };
  }, [backendUrl]);
}

// Loaded with the first drop or progress report: most sessions never drop a file.
const nativeDrop = () => import('./nativeDrop');

const uploadingItems: UploadingItems = {
  item: (id) => useAppStore.getState().items.find((it) => it.id === id),
  updateItem: (id, patch) => useAppStore.getState().updateItem(id, patch),
  setUploadProgress: (id, progress) => useAppStore.getState().setUploadProgress(id, progress),
};

/** The store, the cache and the shell as a drop needs them, with the values of this moment. */
function nativeDropDeps(
  queryCache: QueryClient,
  backendUrl: string,
  projectId: string | null,
  sessionId: string | null,
): NativeDropDeps {
  return {
    ...uploadingItems,
    sessionId,
    projectId,
    progress: uploadProgressAvailable(),
    upload: (paths, ids) => uploadDroppedFiles(paths, backendUrl, sessionId, projectId, ids),
    makeId: () => makeLocalId('it'),
    now: () => new Date(),
    addItem: (item) => useAppStore.getState().addItem(item),
    invalidateArtifacts: () =>
      void queryCache.invalidateQueries({ queryKey: cacheFamily('native-artifacts') }),
  };
}

/**
 * Follows the server's live stream while signed in (the layout shows only then), also while the
 * window is hidden: approval alerts depend on it. A new address closes it and opens another.
 */
export function useLiveUpdates(): void {
  const backendUrl = useAppStore((s) => s.backendUrl);
  const queryCache = useQueryClient();
  useEffect(() => {
    const live = startLiveUpdates({
      url: backendUrl,
      cache: queryCache,
      onHealthy: (on) => useAppStore.getState().setLiveUpdates(on),
    });
    // The stream is first asked for once the health check has reached the server.
    const follow = ({ backend }: { backend: { online: boolean; url: string } }) =>
      live.serverReachable(backend.online && backend.url === backendUrl);
    follow(useAppStore.getState());
    const unsubscribe = useAppStore.subscribe(follow);
    return () => {
      unsubscribe();
      live.stop();
    };
  }, [backendUrl, queryCache]);
}

export function useFileDrops(): void {
  const backendUrl = useAppStore((s) => s.backendUrl);
  const projectId = useAppStore((s) => s.currentProjectId);
  const sessionId = useAppStore((s) => s.currentSessionId);
  const queryCache = useQueryClient();

  // Progress reports name their item; they are followed for as long as the layout is shown.
  useEffect(
    () =>
      subscribeUploadProgress((event) => {
        void nativeDrop().then((m) => m.applyUploadEvent(event, uploadingItems));
      }),
    [],
  );

  useEffect(() => {
    let live = true;
    let unsubscribe: (() => void) | null = null;
    const onDrop = (paths: string[]) => {
      const deps = nativeDropDeps(queryCache, backendUrl, projectId, sessionId);
      void nativeDrop().then((m) => m.uploadNativeDrop(paths, deps));
    };
    subscribeFileDrops(onDrop).then(
      (stop) => {
        if (live) unsubscribe = stop;
        else stop();
      },
      () => undefined,
    );
    return () => {
      live = false;
      unsubscribe?.();
    };
  }, [backendUrl, projectId, sessionId, queryCache]);
}

/** One warm-up per tab and context: the tab, the address, the project and the chat. */
export function warmUpKey(tab: TabId, ctx: WarmUpContext): string {
  return [tab, ctx.backendUrl, ctx.projectId ?? '', ctx.sessionId ?? ''].join(':');
}

/** Returns the warm-up call for the navigation; also warms the other tabs whenever the context changes. */
export function useTabWarmUp(): (tab: TabId, delayMs: number) => void {
  const { tabs } = useRegistry();
  const backendUrl = useAppStore((s) => s.backendUrl);
  const projectId = useAppStore((s) => s.currentProjectId);
  const sessionId = useAppStore((s) => s.currentSessionId);
  const queryCache = useQueryClient();
  const scheduled = useRef(new Set<string>());

  const warmUp = useCallback(
    (tab: TabId, delayMs: number) => {
      const ctx = { backendUrl, projectId, sessionId };
      const key = warmUpKey(tab, ctx);
      const entry = tabs.find((t) => t.id === tab);
      if (!entry || scheduled.current.has(key)) return;
      scheduled.current.add(key);
      // Failures are the tab's own business: its screen reads again when shown.
      window.setTimeout(() => void entry.warmUp(queryCache, ctx).catch(() => undefined), delayMs);
    },
    [tabs, backendUrl, projectId, sessionId, queryCache],
  );

  useEffect(() => {
    for (const tab of tabs) {
      if (tab.backgroundWarmUpMs !== undefined) warmUp(tab.id, tab.backgroundWarmUpMs);
    }
  }, [tabs, warmUp]);

  return warmUp;
}
