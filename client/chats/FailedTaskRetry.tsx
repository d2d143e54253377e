import { localText, useAppStore } from '../core';
import { useRetryTask } from './useRetryTask';

/**
 * "Retry task" under the chat's word that a task failed, for as long as the chat's task list
 * still has that task failed (or does not list it): once it runs again, the button goes.
 */
export function FailedTaskRetry({ taskId }: { taskId: string }) {
  const locale = useAppStore((s) => s.locale);
  const status = useAppStore((s) => s.tasks.find((task) => task.id === taskId)?.status);
  const { retry, retrying } = useRetryTask(taskId);
  if (status !== undefined && status !== 'FAILED') return null;
  return (
    <button
      type="button"
      className="z-button z-button--ghost zc-failure-retry"
      onClick={(e) => {
        // The press is the button's, not the message's (whose menu opens on a hold).
        e.stopPropagation();
        retry();
      }}
      onMouseDown={(e) => e.stopPropagation()}
      onTouchStart={(e) => e.stopPropagation()}
      disabled={retrying}
      data-testid="native-chat-failure-retry"
    >
      {localText('Retry task', '重试任务', locale)}
    </button>
  );
}
