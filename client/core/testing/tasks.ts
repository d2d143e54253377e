// A task record for tests of views and rules that show tasks.
import type { WorkspaceTask } from '../records';

export function testTask(fields: Partial<WorkspaceTask> & { id: string }): WorkspaceTask {
  return {
    projectId: 'p1',
    sessionId: 's1',
    agentId: null,
    title: `task ${fields.id}`,
    status: 'QUEUED',
    inputText: null,
    outputText: null,
    outputJson: null,
    routeSource: null,
    startedAt: null,
    finishedAt: null,
    createdAt: '2026-01-01T10:00:00.000Z',
    ...fields,
  };
}
