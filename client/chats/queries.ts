// Reads of the chats screens.
import { useQuery, useQueryClient, type QueryClient } from '@tanstack/react-query';
import { cacheKeys, keptProjects, keptRead, modelSettingsRead, readSessionTasks } from '../core';
import { chatsApi } from './api';

const POLL_MS = 5_000;

export function useWorkspaceHome(url: string) {
  const cache = useQueryClient();
  return useQuery({
    queryKey: cacheKeys.workspaceHome(url),
    queryFn: () => chatsApi.workspaceHome(url, keptProjects(cache, url, chatsApi.projectList)),
    staleTime: 20_000,
    refetchInterval: 20_000,
  });
}

/**
 * A chat with its messages, for the "session-detail" key. The messages are read every time; the
 * chat's record changes rarely and is kept (see keptReads), under the chat's detail key so that
 * invalidating the detail (after a rename, say) reads it again too.
 */
export function readSessionDetail(cache: QueryClient, url: string, sessionId: string) {
  const record = keptRead(cache, cacheKeys.keptChatRecord(url, sessionId), () =>
    chatsApi.chatRecord(url, sessionId),
  );
  return chatsApi.sessionDetail(url, sessionId, record);
}

export function useSessionDetail(url: string, sessionId: string | null) {
  const cache = useQueryClient();
  return useQuery({
    queryKey: cacheKeys.chatDetail(url, sessionId ?? ''),
    queryFn: () => readSessionDetail(cache, url, sessionId ?? ''),
    enabled: !!sessionId,
    refetchInterval: POLL_MS,
  });
}

export function useSessionTasks(url: string, sessionId: string | null) {
  const cache = useQueryClient();
  return useQuery({
    queryKey: cacheKeys.chatTasks(url, sessionId ?? ''),
    queryFn: () => readSessionTasks(cache, chatsApi, url, sessionId),
    enabled: !!sessionId,
    refetchInterval: POLL_MS,
  });
}

export function useAgentBoard(url: string, sessionId: string | null) {
  return useQuery({
    queryKey: cacheKeys.chatAgents(url, sessionId ?? ''),
    queryFn: () => chatsApi.agentBoard(url, sessionId ?? ''),
    enabled: !!sessionId,
    staleTime: 10_000,
  });
}

export function useTaskAudit(url: string, taskId: string) {
  return useQuery({
    queryKey: cacheKeys.taskAudit(url, taskId),
    queryFn: () => chatsApi.taskAudit(url, taskId),
    refetchInterval: POLL_MS,
  });
}

/** The team's language model settings (null: the server has none), for the simulated-team line. */
export function useModelSettings(url: string) {
  return useQuery(modelSettingsRead(url));
}
