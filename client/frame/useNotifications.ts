import { useEffect, useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { cacheKeys, notifications, useAppStore } from '../core';

const BADGE_FIRST_READ_MS = 8_000;
const BADGE_REFRESH_MS = 120_000;
const BADGE_STALE_MS = 60_000;

/** The notifications list as the drawer reads it: from the moment the layout is shown. */
export function useNotificationsList() {
  const backendUrl = useAppStore((s) => s.backendUrl);
  return useQuery({
    queryKey: cacheKeys.notifications(),
    queryFn: () => notifications(backendUrl),
  });
}

/** Unread count for the navigation badge; its own reading starts 8 s after it is first shown. */
export function useUnreadNotificationCount(): number {
  const backendUrl = useAppStore((s) => s.backendUrl);
  const [started, setStarted] = useState(false);
  useEffect(() => {
    const timer = window.setTimeout(() => setStarted(true), BADGE_FIRST_READ_MS);
    return () => window.clearTimeout(timer);
  }, []);
  const { data } = useQuery({
    queryKey: cacheKeys.notifications(),
    queryFn: () => notifications(backendUrl),
    staleTime: BADGE_STALE_MS,
    refetchInterval: BADGE_REFRESH_MS,
    enabled: started,
  });
  return Array.isArray(data) ? data.filter((n) => n.read === false).length : 0;
}
