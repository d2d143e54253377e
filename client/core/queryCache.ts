import { QueryClient, timeoutManager, type ManagedTimerId } from '@tanstack/react-query';
import { pollClock } from './pollClock';

export const QUERY_STALE_MS = 30_000;

// Refetch timers go on the page's poll beat, so the polls' requests go out together; the cache's
// other timers (stale and garbage-collection times) stay plain timers.
const pollTimers = {
  setTimeout: (callback: () => void, delay: number): ManagedTimerId => setTimeout(callback, delay),
  clearTimeout: (id: ManagedTimerId | undefined) =>
    clearTimeout(id as Parameters<typeof clearTimeout>[0]),
  setInterval: (callback: () => void, delay: number): ManagedTimerId =>
    pollClock.fits(delay) ? pollClock.every(callback, delay) : setInterval(callback, delay),
  clearInterval: (id: ManagedTimerId | undefined) => {
    if (pollClock.owns(id)) pollClock.stop(id);
    else clearInterval(id as Parameters<typeof clearInterval>[0]);
  },
};

// The one client-wide cache of server reads. Refetch timers pause while the page is
// hidden (refetchIntervalInBackground stays off), and regaining focus fetches nothing.
export function createQueryCache(): QueryClient {
  timeoutManager.setTimeoutProvider(pollTimers);
  return new QueryClient({
    defaultOptions: {
      queries: {
        staleTime: QUERY_STALE_MS,
        retry: 1,
        refetchOnWindowFocus: false,
        refetchIntervalInBackground: false,
      },
    },
  });
}
