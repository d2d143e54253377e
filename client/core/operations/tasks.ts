// A chat's tasks, a task's audit trail, and retrying a task.
import { normalizeHandoff, normalizeTask, normalizeTrace } from '../normalize';
import type { TaskAudit, WorkspaceTask } from '../records';
import { apiRequest, pathSegment } from '../transport';
import { isObject } from '../values';
import { itemsOf, listOf, orNull, sessionAgentListRequest, sessionPath } from './shared';

// Polled answers come back as the very same value while their text is unchanged
// (`sameWhenUnchanged`); the tasks made from one are kept beside it with the member list they
// were named from, so an unchanged poll normalises nothing and hands the same records on.
const tasksMade = new WeakMap<object, { agents: unknown[]; tasks: WorkspaceTask[] }>();

/**
 * A chat's tasks, newest first, with the names of the AI members that run them. A caller that
 * keeps the chat's member list (`sessionMembers`) passes it and saves reading it again.
 */
export async function listTasks(
  address: string,
  sessionId: string | null | undefined,
  members?: Promise<unknown[]>,
): Promise<WorkspaceTask[]> {
  if (!sessionId) return [];
  const [answer, agents] = await Promise.all([
    apiRequest(address, `${sessionPath(sessionId)}/tasks?limit=30&order=desc`, {
      sameWhenUnchanged: true,
    }),
    members ?? sessionAgentListRequest(address, sessionId),
  ]);
  // The same tasks named from another member list are made again.
  const kept = isObject(answer) ? tasksMade.get(answer) : undefined;
  if (kept?.agents === agents) return kept.tasks;
  const tasks = itemsOf(answer).map((t) => normalizeTask(t, agents));
  if (isObject(answer)) tasksMade.set(answer, { agents, tasks });
  return tasks;
}

export async function taskAudit(address: string, taskId: string): Promise<TaskAudit> {
  const taskPath = `/workspace/tasks/${pathSegment(taskId)}`;
  const [task, traces, handoffs] = await Promise.all([
    apiRequest(address, taskPath),
    orNull(apiRequest(address, `${taskPath}/traces`)),
    orNull(apiRequest(address, `${taskPath}/handoffs`)),
  ]);
  const traceRecords = listOf(traces).map((t, i) => normalizeTrace(taskId, t, i));
  const handoffRecords = listOf(handoffs).map(normalizeHandoff);
  const count = (...types: string[]) => traceRecords.filter((t) => types.includes(t.type)).length;
  return {
    task: normalizeTask(task),
    traces: traceRecords,
    handoffs: handoffRecords,
    summary: {
      totalTraces: traceRecords.length,
      approvalsCount: count('APPROVAL_REQUEST', 'APPROVAL_RESULT'),
      memoryHits: count('MEMORY_HIT', 'MEMORY_FEEDBACK'),
      toolCallsCount: count('TOOL_CALL', 'TOOL_RESULT', 'TOOL_ERROR'),
      handoffCount: handoffRecords.length,
    },
  };
}

export async function retryTask(address: string, taskId: string): Promise<WorkspaceTask> {
  const answer = await apiRequest(address, `/workspace/tasks/${pathSegment(taskId)}/retry`, {
    method: 'POST',
    json: {},
  });
  return normalizeTask(answer);
}
