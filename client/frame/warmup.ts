import type { QueryClient } from '@tanstack/react-query';
import {
  agentBoard,
  agentCatalog,
  agentLibrarySummary,
  connectorProviders,
  listApprovals,
  listArtifacts,
  listMemoryItems,
  listTasks,
  neuralOverview,
  notifications,
  reports,
  usageSummary,
  workspaceBootstrap,
  workspaceHome,
  workspaceMembers,
  type ChatSession,
  type WorkspaceHome,
} from '../core';
import type { TabId } from './navigation';

// What each tab reads first, prefetched so a pressed tab opens on warm data.

export interface WarmUpContext {
  backendUrl: string;
  projectId: string | null;
  sessionId: string | null;
}

export const WARM_UP_OPERATIONS = {
  agentBoard,
  agentCatalog,
  agentLibrarySummary,
  connectorProviders,
  listApprovals,
  listArtifacts,
  listMemoryItems,
  listTasks,
  neuralOverview,
  notifications,
  reports,
  usageSummary,
  workspaceBootstrap,
  workspaceHome,
  workspaceMembers,
};

export type WarmUpOperations = typeof WARM_UP_OPERATIONS;

export function warmUpKey(tab: TabId, ctx: WarmUpContext): string {
  return [tab, ctx.backendUrl, ctx.projectId ?? '', ctx.sessionId ?? ''].join(':');
}

/** The group chat the team tab shows: the open chat, else the project's first, else the workspace's first. */
export function targetGroupId(home: WorkspaceHome | undefined, ctx: WarmUpContext): string | null {
  const sessions: ChatSession[] = home?.sessions ?? [];
  const groups = sessions.filter((s) => s.type === 'GROUP');
  if (ctx.sessionId && groups.some((s) => s.id === ctx.sessionId)) return ctx.sessionId;
  const ofProject = ctx.projectId ? groups.find((s) => s.projectId === ctx.projectId) : undefined;
  return (ofProject ?? groups[0])?.id ?? null;
}

const SECOND = 1000;

export async function prefetchTab(
  cache: QueryClient,
  tab: TabId,
  ctx: WarmUpContext,
  ops: WarmUpOperations = WARM_UP_OPERATIONS,
): Promise<void> {
  const A = ctx.backendUrl;
  const P = ctx.projectId;
  const S = ctx.sessionId;
  const prefetch = (
    queryKey: readonly unknown[],
    queryFn: () => Promise<unknown>,
    staleSeconds: number,
  ) => cache.prefetchQuery({ queryKey, queryFn, staleTime: staleSeconds * SECOND });
  const jobs: Promise<unknown>[] = [];

  switch (tab) {
    case 'chats':
      jobs.push(prefetch(['workspace-home', A], () => ops.workspaceHome(A), 20));
      jobs.push(prefetch(['bootstrap'], () => ops.workspaceBootstrap(A), 60));
      break;
    case 'team': {
      const homeJob = cache
        .fetchQuery({
          queryKey: ['workspace-home', A],
          queryFn: () => ops.workspaceHome(A),
          staleTime: 20 * SECOND,
        })
        .then((home) => {
          const group = targetGroupId(home, ctx);
          if (!group || group === S) return;
          return Promise.all([
            prefetch(['agent-library-summary', group], () => ops.agentLibrarySummary(A, group), 60),
            prefetch(['agent-board', group], () => ops.agentBoard(A, group), 20),
          ]);
        });
      jobs.push(homeJob);
      jobs.push(prefetch(['agent-catalog', A], () => ops.agentCatalog(A), 60));
      jobs.push(prefetch(['workspace-members', A], () => ops.workspaceMembers(A), 30));
      jobs.push(prefetch(['agent-library-summary', S], () => ops.agentLibrarySummary(A, S), 60));
      if (S) jobs.push(prefetch(['agent-board', S], () => ops.agentBoard(A, S), 20));
      break;
    }
    case 'discover':
      jobs.push(prefetch(['neural-overview', A], () => ops.neuralOverview(A), 60));
      jobs.push(prefetch(['reports', A, S], () => ops.reports(A), 20));
      jobs.push(prefetch(['approvals', A, S], () => ops.listApprovals(A), 15));
      if (S) {
        jobs.push(prefetch(['agent-board', A, S], () => ops.agentBoard(A, S), 20));
        jobs.push(prefetch(['session-tasks', A, S], () => ops.listTasks(A, S), 15));
      }
      if (S || P) {
        jobs.push(
          prefetch(
            ['artifacts', A, P, S],
            () => ops.listArtifacts(A, { sessionId: S, projectId: P, limit: 30 }),
            20,
          ),
        );
      }
      if (P)
        jobs.push(
          prefetch(['memory-items', A, P], () => ops.listMemoryItems(A, P, { limit: 30 }), 30),
        );
      break;
    case 'me':
      jobs.push(prefetch(['bootstrap'], () => ops.workspaceBootstrap(A), 60));
      jobs.push(prefetch(['usage'], () => ops.usageSummary(A), 30));
      jobs.push(prefetch(['workspace-home', A], () => ops.workspaceHome(A), 20));
      jobs.push(prefetch(['workspace-members', A], () => ops.workspaceMembers(A), 30));
      jobs.push(prefetch(['agent-library-summary', A], () => ops.agentLibrarySummary(A), 60));
      jobs.push(prefetch(['notifications', A], () => ops.notifications(A), 60));
      jobs.push(prefetch(['neural-overview', A], () => ops.neuralOverview(A), 60));
      jobs.push(prefetch(['native-connectors-providers', A], () => ops.connectorProviders(A), 60));
      break;
  }
  // The screens fetch again on their own; a failed warm-up only costs the head start.
  await Promise.allSettled(jobs);
}
