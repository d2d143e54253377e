// What the team tab reads first, prefetched so a pressed tab opens on warm data.
import type { QueryClient } from '@tanstack/react-query';
import {
  cacheKeys,
  prefetchRead,
  type ChatSession,
  type WarmUpContext,
  type WorkspaceHome,
} from '../core';
import { teamApi, type TeamApi } from './api';

/** The group chat the team tab shows: the open chat, else the project's first, else the workspace's first. */
export function targetGroupId(home: WorkspaceHome | undefined, ctx: WarmUpContext): string | null {
  const sessions: ChatSession[] = home?.sessions ?? [];
  const groups = sessions.filter((s) => s.type === 'GROUP');
  if (ctx.sessionId && groups.some((s) => s.id === ctx.sessionId)) return ctx.sessionId;
  const ofProject = ctx.projectId ? groups.find((s) => s.projectId === ctx.projectId) : undefined;
  return (ofProject ?? groups[0])?.id ?? null;
}

export type TeamWarmUpReads = Pick<
  TeamApi,
  'workspaceHome' | 'agentCatalog' | 'workspaceMembers' | 'agentLibrarySummary' | 'agentBoard'
>;

export async function warmUpTeam(
  cache: QueryClient,
  ctx: WarmUpContext,
  ops: TeamWarmUpReads = teamApi,
): Promise<void> {
  const { backendUrl: A, sessionId: S } = ctx;
  const home = cache
    .fetchQuery({
      queryKey: cacheKeys.workspaceHome(A),
      queryFn: () => ops.workspaceHome(A),
      staleTime: 20_000,
    })
    .then((home) => {
      // The group the page will show, when it is not the open chat read below.
      const group = targetGroupId(home, ctx);
      if (!group || group === S) return;
      return Promise.all([
        prefetchRead(
          cache,
          cacheKeys.librarySummaryOfChat(group),
          () => ops.agentLibrarySummary(A, group),
          60,
        ),
        prefetchRead(cache, cacheKeys.chatAgentsBare(group), () => ops.agentBoard(A, group), 20),
      ]);
    });
  const jobs: Promise<unknown>[] = [
    home,
    prefetchRead(cache, cacheKeys.agentCatalog(A), () => ops.agentCatalog(A), 60),
    prefetchRead(cache, cacheKeys.workspaceMembers(A), () => ops.workspaceMembers(A), 30),
    prefetchRead(cache, cacheKeys.librarySummaryOfChat(S), () => ops.agentLibrarySummary(A, S), 60),
  ];
  if (S)
    jobs.push(prefetchRead(cache, cacheKeys.chatAgentsBare(S), () => ops.agentBoard(A, S), 20));
  // The screen fetches again on its own; a failed warm-up only costs the head start.
  await Promise.allSettled(jobs);
}
