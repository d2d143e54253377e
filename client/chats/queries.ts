// Cache keys and reads of the chats screens. Keys are shared with other screens, so they are
// spelled here once.
import { useQuery, useQueryClient, type QueryClient } from '@tanstack/react-query';
import { keptProjects, keptRead, readSessionTasks, sessionTasksKey } from '../frame/keptReads';
import { chatsApi } from './api';

export const chatKeys = {
  home: (url: string) => ['workspace-home', url] as const,
  detail: (url: string, sessionId: string) => ['session-detail', url, sessionId] as const,
  tasks: sessionTasksKey,
  agents: (url: string, sessionId: string) => ['agent-board', url, sessionId] as const,
};

const POLL_MS = 5_000;

export function useWorkspaceHome(url: string) {
  const cache = useQueryClient();
  return useQuery({
    queryKey: chatKeys.home(url),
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
  const record = keptRead(cache, [...chatKeys.detail(url, sessionId), 'chat'], () =>
    chatsApi.chatRecord(url, sessionId),
  );
  return chatsApi.sessionDetail(url, sessionId, record);
}

export function useSessionDetail(url: string, sessionId: string | null) {
  const cache = useQueryClient();
  return useQuery({
    queryKey: chatKeys.detail(url, sessionId ?? ''),
    queryFn: () => readSessionDetail(cache, url, sessionId ?? ''),
    enabled: !!sessionId,
    refetchInterval: POLL_MS,
  });
}

export function useSessionTasks(url: string, sessionId: string | null) {
  const cache = useQueryClient();
  return useQuery({
    queryKey: chatKeys.tasks(url, sessionId ?? ''),
    queryFn: () => readSessionTasks(cache, chatsApi, url, sessionId),
    enabled: !!sessionId,
    refetchInterval: POLL_MS,
  });
}

export function useAgentBoard(url: string, sessionId: string | null) {
  return useQuery({
    queryKey: chatKeys.agents(url, sessionId ?? ''),
    queryFn: () => chatsApi.agentBoard(url, sessionId ?? ''),
    enabled: !!sessionId,
    staleTime: 10_000,
  });
}

export const auditKey = (url: string, taskId: string) =>
  ['native-task-audit', url, taskId] as const;

export function useTaskAudit(url: string, taskId: string) {
  return useQuery({
    queryKey: auditKey(url, taskId),
    queryFn: () => chatsApi.taskAudit(url, taskId),
    refetchInterval: POLL_MS,
  });
}
