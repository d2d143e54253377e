// What the Discover tab reads first, prefetched so a pressed tab opens on warm data.
import type { QueryClient } from '@tanstack/react-query';
import { cacheKeys, prefetchRead, type WarmUpContext } from '../core';
import { discoverApi, type DiscoverApi } from './api';

export type DiscoverWarmUpReads = Pick<
  DiscoverApi,
  | 'neuralOverview'
  | 'reports'
  | 'listApprovals'
  | 'agentBoard'
  | 'listTasks'
  | 'listArtifacts'
  | 'listMemoryItems'
>;

export async function warmUpDiscover(
  cache: QueryClient,
  { backendUrl: A, projectId: P, sessionId: S }: WarmUpContext,
  ops: DiscoverWarmUpReads = discoverApi,
): Promise<void> {
  const jobs: Promise<unknown>[] = [
    prefetchRead(cache, cacheKeys.neuralOverview(A), () => ops.neuralOverview(A), 60),
    prefetchRead(cache, cacheKeys.reports(A, S), () => ops.reports(A), 20),
    prefetchRead(cache, cacheKeys.approvalsOfChat(A, S), () => ops.listApprovals(A), 15),
  ];
  if (S) {
    jobs.push(prefetchRead(cache, cacheKeys.chatAgents(A, S), () => ops.agentBoard(A, S), 20));
    jobs.push(prefetchRead(cache, cacheKeys.chatTasks(A, S), () => ops.listTasks(A, S), 15));
  }
  if (S || P) {
    jobs.push(
      prefetchRead(
        cache,
        cacheKeys.recentOutputs(A, P, S),
        () => ops.listArtifacts(A, { sessionId: S, projectId: P, limit: 30 }),
        20,
      ),
    );
  }
  if (P) {
    jobs.push(
      prefetchRead(
        cache,
        cacheKeys.recentMemory(A, P),
        () => ops.listMemoryItems(A, P, { limit: 30 }),
        30,
      ),
    );
  }
  // The screen fetches again on its own; a failed warm-up only costs the head start.
  await Promise.allSettled(jobs);
}
