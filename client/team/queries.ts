// Reads of the team page and the member page. Keys shared with other screens ("workspace-home",
// "agent-board", "session-tasks") hold the same records there.
import { useQuery, useQueryClient, type QueryClient } from '@tanstack/react-query';
import { cacheFamily, cacheKeys, readSessionTasks } from '../core';
import { teamApi } from './api';

const SECOND = 1000;

export function useTeamHome(url: string) {
  return useQuery({
    queryKey: cacheKeys.workspaceHome(url),
    queryFn: () => teamApi.workspaceHome(url),
    staleTime: 20 * SECOND,
  });
}

export function useAgentBoard(url: string, chatId: string | null, staleTime?: number) {
  return useQuery({
    queryKey: cacheKeys.chatAgentsBare(chatId),
    queryFn: () => teamApi.agentBoard(url, chatId ?? ''),
    enabled: !!chatId,
    staleTime,
  });
}

export function useAgentCatalog(url: string) {
  return useQuery({
    queryKey: cacheKeys.agentCatalog(url),
    queryFn: () => teamApi.agentCatalog(url),
    staleTime: 60 * SECOND,
  });
}

export function useWorkspaceMembers(url: string) {
  return useQuery({
    queryKey: cacheKeys.workspaceMembers(url),
    queryFn: () => teamApi.workspaceMembers(url),
    staleTime: 20 * SECOND,
  });
}

export function useLibrarySummary(url: string, chatId: string | null) {
  return useQuery({
    queryKey: cacheKeys.librarySummaryOfChat(chatId),
    queryFn: () => teamApi.agentLibrarySummary(url, chatId),
    staleTime: 20 * SECOND,
  });
}

export function useSessionMemory(url: string, chatId: string | null) {
  return useQuery({
    queryKey: cacheKeys.chatMemory(url, chatId ?? ''),
    queryFn: () => teamApi.sessionMemory(url, chatId ?? ''),
    enabled: !!chatId,
  });
}

export function useMemberMemory(url: string, projectId: string | null) {
  return useQuery({
    queryKey: cacheKeys.memberMemory(url, projectId),
    queryFn: () => teamApi.listMemoryItems(url, projectId, { limit: 50 }),
    enabled: !!projectId,
  });
}

export function useMemberTasks(url: string, chatId: string | null) {
  const cache = useQueryClient();
  return useQuery({
    queryKey: cacheKeys.chatTasks(url, chatId ?? ''),
    queryFn: () => readSessionTasks(cache, teamApi, url, chatId),
    enabled: !!chatId,
    refetchInterval: 5 * SECOND,
  });
}

export function useMemberArtifacts(url: string, projectId: string | null, chatId: string | null) {
  return useQuery({
    queryKey: cacheKeys.memberOutputs(url, projectId, chatId),
    queryFn: () => teamApi.listArtifacts(url, { sessionId: chatId, projectId, limit: 50 }),
    enabled: !!chatId || !!projectId,
  });
}

/** What changes when an AI joins or leaves a chat: its teammates, counts and the member list. */
export function refreshTeam(
  cache: QueryClient,
  url: string,
  chatId: string | null,
  projectId: string | null,
): void {
  void cache.invalidateQueries({ queryKey: cacheFamily('workspace-home') });
  void cache.invalidateQueries({ queryKey: cacheFamily('agent-library-summary') });
  void cache.invalidateQueries({ queryKey: cacheFamily('workspace-members') });
  if (chatId) refreshBoard(cache, url, chatId);
  if (projectId) {
    void cache.invalidateQueries({ queryKey: cacheKeys.projectMemory(url, projectId) });
  }
}

/** Both spellings of a chat's teammate key, so the chat's mention picker sees a new teammate. */
export function refreshBoard(cache: QueryClient, url: string, chatId: string): void {
  void cache.invalidateQueries({ queryKey: cacheKeys.chatAgentsBare(chatId) });
  void cache.invalidateQueries({ queryKey: cacheKeys.chatAgents(url, chatId) });
}
