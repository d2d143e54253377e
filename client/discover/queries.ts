// Reads of the team activity and members drawers.
import { useQuery } from '@tanstack/react-query';
import { cacheKeys, useAppStore } from '../core';
import { discoverApi } from './api';

type Id = string | null;

/** The team pulse as the team activity drawer reads it. */
export function useTeamActivity(url: string) {
  return useQuery({
    queryKey: cacheKeys.neuralOverviewBare(),
    queryFn: () => discoverApi.neuralOverview(url),
  });
}

/** The teammates of the open chat, under the key team growth and the members drawer share. */
export function useChatAgents(url: string, sessionId: Id) {
  return useQuery({
    queryKey: cacheKeys.chatAgentsBare(sessionId),
    queryFn: () => discoverApi.agentBoard(url, sessionId ?? ''),
    enabled: !!sessionId,
  });
}

/** The workspace home as the members drawer reads it (for the current project's profession). */
export function useMembersHome(url: string) {
  return useQuery({
    queryKey: cacheKeys.workspaceHomeBare(),
    queryFn: () => discoverApi.workspaceHome(url),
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
