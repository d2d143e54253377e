// What the Me tab reads first, prefetched so a pressed tab opens on warm data.
import type { QueryClient } from '@tanstack/react-query';
import { cacheKeys, prefetchRead, type WarmUpContext } from '../core';
import { meApi, type MeApi } from './api';

export type MeWarmUpReads = Omit<MeApi, 'signOut'>;

export async function warmUpMe(
  cache: QueryClient,
  { backendUrl: A }: WarmUpContext,
  ops: MeWarmUpReads = meApi,
): Promise<void> {
  await Promise.allSettled([
    prefetchRead(cache, cacheKeys.bootstrap(), () => ops.workspaceBootstrap(A), 60),
    prefetchRead(cache, cacheKeys.usage(), () => ops.usageSummary(A), 30),
    prefetchRead(cache, cacheKeys.workspaceHome(A), () => ops.workspaceHome(A), 20),
    prefetchRead(cache, cacheKeys.workspaceMembers(A), () => ops.workspaceMembers(A), 30),
    prefetchRead(cache, cacheKeys.librarySummaryOfServer(A), () => ops.agentLibrarySummary(A), 60),
    prefetchRead(cache, cacheKeys.notificationsOfServer(A), () => ops.notifications(A), 60),
    prefetchRead(cache, cacheKeys.neuralOverview(A), () => ops.neuralOverview(A), 60),
    prefetchRead(cache, cacheKeys.connectorProviders(A), () => ops.connectorProviders(A), 60),
  ]);
}
