import { Suspense } from 'react';
import { useAppStore } from '../core';
import { lazyView } from '../ui';

// The drawer's code loads the first time a task's audit is opened.
const TaskAuditDrawer = lazyView(() => import('./TaskAuditDrawer'), 'TaskAuditDrawer');

/** Shows the task audit drawer while the store names a task. */
export function TaskAuditHost() {
  const taskId = useAppStore((s) => s.taskAuditId);
  if (!taskId) return null;
  return (
    <Suspense fallback={null}>
      <TaskAuditDrawer taskId={taskId} />
    </Suspense>
  );
}
