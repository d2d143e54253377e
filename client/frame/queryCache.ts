import { QueryClient } from '@tanstack/react-query';

export const QUERY_STALE_MS = 30_000;

// The one client-wide cache of server reads. Refetch timers pause while the page is
// hidden (refetchIntervalInBackground stays off), and regaining focus fetches nothing.
export function createQueryCache(): QueryClient {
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
