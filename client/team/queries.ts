// Cache keys and reads of the team page and the member page. Keys shared with other screens
// ("workspace-home", "agent-board", "session-tasks") hold the same records there.
import { useQuery, useQueryClient, type QueryClient } from '@tanstack/react-query';
import { readSessionTasks } from '../frame/keptReads';
import { teamApi } from './api';

export const teamKeys = {
  home: (url: string) => ['workspace-home', url] as const,
  board: (chatId: string | null) => ['agent-board', chatId] as const,
  /** The conversation view's and composer's key for the same teammates. */
  chatBoard: (url: string, chatId: string) => ['agent-board', url, chatId] as const,
  catalog: (url: string) => ['agent-catalog', url] as const,
  members: (url: string) => ['workspace-members', url] as const,
  librarySummary: (chatId: string | null) => ['agent-library-summary', chatId] as const,
  sessionMemory: (url: string, chatId: string) => ['session-memory', url, chatId] as const,
  sessionDetail: (url: string, chatId: string) => ['session-detail', url, chatId] as const,
  sessionTasks: (url: string, chatId: string) => ['session-tasks', url, chatId] as const,
  memberMemory: (url: string, projectId: string | null) =>
    ['member-profile-memory', url, projectId] as const,
  memberArtifacts: (url: string, projectId: string | null, chatId: string | null) =>
    ['member-profile-artifacts', url, projectId, chatId] as const,
};

const SECOND = 1000;

export function useTeamHome(url: string) {
  return useQuery({
    queryKey: teamKeys.home(url),
    queryFn: () => teamApi.workspaceHome(url),
    staleTime: 20 * SECOND,
  });
}

export function useAgentBoard(url: string, chatId: string | null, staleTime?: number) {
  return useQuery({
    queryKey: teamKeys.board(chatId),
    queryFn: () => teamApi.agentBoard(url, chatId ?? ''),
    enabled: !!chatId,
    staleTime,
  });
}

export function useAgentCatalog(url: string) {
  return useQuery({
    queryKey: teamKeys.catalog(url),
    queryFn: () => teamApi.agentCatalog(url),
    staleTime: 60 * SECOND,
  });
}

export function useWorkspaceMembers(url: string) {
  return useQuery({
    queryKey: teamKeys.members(url),
    queryFn: () => teamApi.workspaceMembers(url),
    staleTime: 20 * SECOND,
  });
}

export function useLibrarySummary(url: string, chatId: string | null) {
  return useQuery({
    queryKey: teamKeys.librarySummary(chatId),
    queryFn: () => teamApi.agentLibrarySummary(url, chatId),
    staleTime: 20 * SECOND,
  });
}

export function useSessionMemory(url: string, chatId: string | null) {
  return useQuery({
    queryKey: teamKeys.sessionMemory(url, chatId ?? ''),
    queryFn: () => teamApi.sessionMemory(url, chatId ?? ''),
    enabled: !!chatId,
  });
}

export function useMemberMemory(url: string, projectId: string | null) {
  return useQuery({
    queryKey: teamKeys.memberMemory(url, projectId),
    queryFn: () => teamApi.listMemoryItems(url, projectId, { limit: 50 }),
    enabled: !!projectId,
  });
}

export function useMemberTasks(url: string, chatId: string | null) {
  const cache = useQueryClient();
  return useQuery({
    queryKey: teamKeys.sessionTasks(url, chatId ?? ''),
    queryFn: () => readSessionTasks(cache, teamApi, url, chatId),
    enabled: !!chatId,
    refetchInterval: 5 * SECOND,
  });
}

export function useMemberArtifacts(url: string, projectId: string | null, chatId: string | null) {
  return useQuery({
    queryKey: teamKeys.memberArtifacts(url, projectId, chatId),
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
  void cache.invalidateQueries({ queryKey: ['workspace-home'] });
  void cache.invalidateQueries({ queryKey: ['agent-library-summary'] });
  void cache.invalidateQueries({ queryKey: ['workspace-members'] });
  if (chatId) refreshBoard(cache, url, chatId);
  if (projectId) {
    void cache.invalidateQueries({ queryKey: ['native-memory-items', url, projectId] });
  }
}

/** Both spellings of a chat's teammate key, so the chat's mention picker sees a new teammate. */
export function refreshBoard(cache: QueryClient, url: string, chatId: string): void {
  void cache.invalidateQueries({ queryKey: teamKeys.board(chatId) });
  void cache.invalidateQueries({ queryKey: teamKeys.chatBoard(url, chatId) });
}
