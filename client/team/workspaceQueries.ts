// Cache keys and reads of the workspace screens (Discover, Me, approvals, reminders). Several
// keys are shared with other screens (the frame's warm-up, the chats), so they are spelled here
// once.
import { useQuery, type QueryClient } from '@tanstack/react-query';
import { firstProjectId, useAppStore, type ActionApproval } from '../core';
import { keptProjects, keptProjectsKey } from '../frame/keptReads';
import { drawerKeys } from './drawerQueries';
import { workspaceApi } from './workspaceApi';

type Id = string | null;

export const workspaceKeys = {
  agentBoard: (url: string, sessionId: Id) => ['agent-board', url, sessionId] as const,
  /** Team growth and the members drawer read the chat's teammates under the shorter key. */
  chatAgents: (sessionId: Id) => ['agent-board', sessionId] as const,
  reports: (url: string, sessionId: Id) => ['reports', url, sessionId] as const,
  briefReports: ['reports'] as const,
  neuralOverview: (url: string) => ['neural-overview', url] as const,
  teamActivity: ['neural-overview'] as const,
  sessionTasks: (url: string, sessionId: Id) => ['session-tasks', url, sessionId] as const,
  /** Every approvals read starts with this, so invalidating it refreshes them all. */
  approvals: ['approvals'] as const,
  discoverApprovals: (url: string, sessionId: Id) => ['approvals', url, sessionId] as const,
  artifacts: (url: string, projectId: Id, sessionId: Id) =>
    ['artifacts', url, projectId, sessionId] as const,
  memoryItems: (url: string, projectId: Id) => ['memory-items', url, projectId] as const,
  outputsSummary: (url: string, since: string) => ['outputs-summary', url, since] as const,
  teamGrowth: (url: string, since: string) => ['team-growth', url, since] as const,
  home: (url: string) => ['workspace-home', url] as const,
  membersHome: ['workspace-home'] as const,
  bootstrap: ['bootstrap'] as const,
  usage: ['usage'] as const,
  members: (url: string) => ['workspace-members', url] as const,
  librarySummary: (url: string) => ['agent-library-summary', url] as const,
  notifications: (url: string) => ['notifications', url] as const,
  connectorProviders: drawerKeys.connectorProviders,
  companyGoals: (url: string, projectId: Id) => ['native-company-goals', url, projectId] as const,
  reminders: ['reminders'] as const,
};

/** How long one approvals read serves the reminders banner and the approval alerts together. */
export const SHARED_APPROVALS_FRESH_MS = 20_000;

/**
 * The pending approvals for the reminders banner and the approval alerts: both poll every 30 s,
 * so one read serves both. The first project, which approvals hang on, comes from the kept
 * project list, which is read again after a read under it failed.
 */
export async function readSharedApprovals(
  cache: QueryClient,
  url: string,
): Promise<ActionApproval[]> {
  return cache.fetchQuery({
    queryKey: workspaceKeys.approvals,
    staleTime: SHARED_APPROVALS_FRESH_MS,
    queryFn: async () => {
      const projects = await keptProjects(cache, url, workspaceApi.projectList);
      try {
        return await workspaceApi.listApprovals(url, firstProjectId(projects));
      } catch (error) {
        cache.removeQueries({ queryKey: keptProjectsKey(url), exact: true });
        throw error;
      }
    },
  });
}

/** The team pulse as the team activity drawer reads it. */
export function useTeamActivity(url: string) {
  return useQuery({
    queryKey: workspaceKeys.teamActivity,
    queryFn: () => workspaceApi.neuralOverview(url),
  });
}

/** The teammates of the open chat, under the key team growth and the members drawer share. */
export function useChatAgents(url: string, sessionId: Id) {
  return useQuery({
    queryKey: workspaceKeys.chatAgents(sessionId),
    queryFn: () => workspaceApi.agentBoard(url, sessionId ?? ''),
    enabled: !!sessionId,
  });
}

/** The workspace home as the members drawer reads it (for the current project's profession). */
export function useMembersHome(url: string) {
  return useQuery({
    queryKey: workspaceKeys.membersHome,
    queryFn: () => workspaceApi.workspaceHome(url),
  });
}

/**
 * The reads of the team activity and members drawers, kept running while the drawers are
 * closed so they open on current data. Draws nothing.
 */
export function TeamDrawerReads(): null {
  const url = useAppStore((s) => s.backendUrl);
  const sessionId = useAppStore((s) => s.currentSessionId);
  useTeamActivity(url);
  useMembersHome(url);
  useChatAgents(url, sessionId);
  return null;
}
