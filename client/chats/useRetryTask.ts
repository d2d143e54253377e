import { useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { cacheFamily, localText, useAppStore, type WorkspaceTask } from '../core';
import { useToast } from '../ui';
import { chatsApi } from './api';

/**
 * Runs a finished task again: the chat, its tasks and audits are read again and a toast says
 * how it went. `onQueued` gets the task the server queued (the same one again, or a new one).
 */
export function useRetryTask(taskId: string, onQueued?: (task: WorkspaceTask) => void) {
  const queryClient = useQueryClient();
  const toast = useToast();
  const [retrying, setRetrying] = useState(false);
  const retry = () => {
    if (retrying) return;
    setRetrying(true);
    const { backendUrl, locale } = useAppStore.getState();
    chatsApi.retryTask(backendUrl, taskId).then(
      (task) => {
        setRetrying(false);
        for (const family of ['session-detail', 'session-tasks', 'native-task-audit'] as const) {
          void queryClient.invalidateQueries({ queryKey: cacheFamily(family) });
        }
        onQueued?.(task);
        toast.success(localText('Task queued again', '任务已重新入队', locale));
      },
      () => {
        setRetrying(false);
        toast.error(localText('Could not retry this task', '暂时无法重试这个任务', locale));
      },
    );
  };
  return { retry, retrying };
}
