import type { QueryClient, QueryKey } from '@tanstack/react-query';
import { cacheKeys } from './cacheKeys';
import type { WorkspaceTask } from './records';

// Reads that the polls share and keep. The chat's messages and tasks and the chat list are polled
// every few seconds, but some of what they are built from changes rarely: the chat's AI members
// (whose names the tasks carry) and the workspace's projects. Those are kept in the cache and
// read again only when they are old, when this client changed them (invalidating the key they
// sit under: "agent-board" for the chat, "workspace-home"), or when the last task list had a task
// whose member the kept list did not know.

/** How long a kept read serves the polls. */
export const KEPT_FRESH_MS = 60_000;

/** A read kept under `key` for KEPT_FRESH_MS (or `freshMs`), made again only once it is older. */
export function keptRead<T>(
  cache: QueryClient,
  key: QueryKey,
  read: () => Promise<T>,
  freshMs = KEPT_FRESH_MS,
): Promise<T> {
  return cache.fetchQuery({ queryKey: key, queryFn: read, staleTime: freshMs });
}

/** Whether a task runs on an AI member whose name was not found. */
export function hasUnnamedMember(tasks: readonly WorkspaceTask[]): boolean {
  return tasks.some((t) => t.agentId !== null && t.agent === undefined);
}

/** The two reads behind a chat's task list (each screen area passes its own seam). */
export interface SessionTaskReads {
  listTasks(url: string, sessionId: string, members?: Promise<unknown[]>): Promise<WorkspaceTask[]>;
  sessionMembers(url: string, sessionId: string): Promise<unknown[]>;
}

/** The chat's tasks with their members' names, for the "session-tasks" key. */
export function readSessionTasks(
  cache: QueryClient,
  api: SessionTaskReads,
  url: string,
  sessionId: string | null,
): Promise<WorkspaceTask[]> {
  if (!sessionId) return Promise.resolve([]);
  const previous = cache.getQueryData<WorkspaceTask[]>(cacheKeys.chatTasks(url, sessionId));
  const members = keptRead(
    cache,
    cacheKeys.keptChatMembers(url, sessionId),
    () => api.sessionMembers(url, sessionId),
    previous && hasUnnamedMember(previous) ? 0 : KEPT_FRESH_MS,
  );
  return api.listTasks(url, sessionId, members);
}

/** The workspace's projects as the server sends them, kept under the workspace home's key. */
export function keptProjects(
  cache: QueryClient,
  url: string,
  read: (url: string) => Promise<unknown[]>,
): Promise<unknown[]> {
  return keptRead(cache, cacheKeys.keptProjects(url), () => read(url));
}
