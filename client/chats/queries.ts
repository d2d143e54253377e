// Cache keys and reads of the chats screens. Keys are shared with other screens, so they are
// spelled here once.
import { useQuery } from '@tanstack/react-query';
import { chatsApi } from './api';

export const chatKeys = {
  home: (url: string) => ['workspace-home', url] as const,
  detail: (url: string, sessionId: string) => ['session-detail', url, sessionId] as const,
  tasks: (url: string, sessionId: string) => ['session-tasks', url, sessionId] as const,
  agents: (url: string, sessionId: string) => ['agent-board', url, sessionId] as const,
};

const POLL_MS = 5_000;

export function useWorkspaceHome(url: string) {
  return useQuery({
    queryKey: chatKeys.home(url),
    queryFn: () => chatsApi.workspaceHome(url),
    staleTime: 20_000,
    refetchInterval: 20_000,
  });
}

export function useSessionDetail(url: string, sessionId: string | null) {
  return useQuery({
    queryKey: chatKeys.detail(url, sessionId ?? ''),
    queryFn: () => chatsApi.sessionDetail(url, sessionId ?? ''),
    enabled: !!sessionId,
    refetchInterval: POLL_MS,
  });
}

export function useSessionTasks(url: string, sessionId: string | null) {
  return useQuery({
    queryKey: chatKeys.tasks(url, sessionId ?? ''),
    queryFn: () => chatsApi.listTasks(url, sessionId ?? ''),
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
