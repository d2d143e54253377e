// What the chats tab reads first, prefetched so a pressed tab opens on warm data.
import type { QueryClient } from '@tanstack/react-query';
import {
  cacheKeys,
  prefetchRead,
  workspaceBootstrap,
  workspaceHome,
  type WarmUpContext,
} from '../core';

const WARM_UP_READS = { workspaceHome, workspaceBootstrap };
export type ChatsWarmUpReads = typeof WARM_UP_READS;

export async function warmUpChats(
  cache: QueryClient,
  { backendUrl: A }: WarmUpContext,
  ops: ChatsWarmUpReads = WARM_UP_READS,
): Promise<void> {
  await Promise.allSettled([
    prefetchRead(cache, cacheKeys.workspaceHome(A), () => ops.workspaceHome(A), 20),
    prefetchRead(cache, cacheKeys.bootstrap(), () => ops.workspaceBootstrap(A), 60),
  ]);
}
