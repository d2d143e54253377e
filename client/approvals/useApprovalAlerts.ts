import { useEffect } from 'react';
import { hashKey, useQueryClient } from '@tanstack/react-query';
import {
  cacheKeys,
  desktopNotificationsAvailable,
  navigate,
  paths,
  pollClock,
  showDesktopNotification,
  subscribeNotificationActivations,
  useAppStore,
  type ActionApproval,
} from '../core';
import { readSharedApprovals } from './queries';
import { APPROVAL_ALERT_PREFIX, newApprovalAlerts } from './approvalRules';

/** How often approvals are checked; this timer also runs while the window is hidden. */
const CHECK_MS = 30_000;

function openApprovals(): void {
  navigate(paths.approvals());
}

/**
 * Tells the user through a desktop notification when an approval arrives while they look
 * elsewhere; activating it opens the approvals page. Each pending approval is announced once;
 * whether it is shown (window hidden or unfocused) is decided where it is shown.
 */
export function useApprovalAlerts(): void {
  const url = useAppStore((s) => s.backendUrl);
  const cache = useQueryClient();
  useEffect(() => {
    if (!desktopNotificationsAvailable()) return;
    let seen = new Set<string>();
    let running = false;
    let ended = false;
    const consider = (approvals: ActionApproval[]) => {
      if (ended) return;
      const next = newApprovalAlerts(seen, approvals, useAppStore.getState().locale);
      seen = next.seen;
      for (const alert of next.alerts) void showDesktopNotification(alert, openApprovals);
    };
    const check = async () => {
      if (running) return;
      running = true;
      try {
        consider(await readSharedApprovals(cache, url));
      } catch {
        // The next check tries again.
      } finally {
        running = false;
      }
    };
    void check();
    const timer = pollClock.every(() => void check(), CHECK_MS, { whileHidden: true });
    // Every fresh read of the shared approvals is looked at, whoever made it; a live notice that
    // marks them stale makes one at once rather than on the beat.
    const approvalsKey = hashKey(cacheKeys.approvals());
    const unwatch = cache.getQueryCache().subscribe((event) => {
      if (event.type !== 'updated' || event.query.queryHash !== approvalsKey) return;
      if (event.action.type === 'success') consider(event.action.data as ActionApproval[]);
      else if (event.action.type === 'invalidate') void check();
    });
    const unsubscribe = subscribeNotificationActivations((id) => {
      if (id.startsWith(APPROVAL_ALERT_PREFIX)) openApprovals();
    });
    return () => {
      ended = true;
      pollClock.stop(timer);
      unwatch();
      unsubscribe();
    };
  }, [url, cache]);
}

/** The approval alerts as a piece the frame mounts while signed in. Draws nothing. */
export function ApprovalAlerts(): null {
  useApprovalAlerts();
  return null;
}
