import { useQueryClient } from '@tanstack/react-query';
import { useId, useRef, useState } from 'react';
import {
  localText,
  openExternal,
  requestComposePrefill,
  useAppStore,
  webAuditLink,
  type TaskAudit,
} from '../core';
import { chatsApi } from './api';
import { InlineStatusBox, useModalFocus, useToast } from './frameAccess';
import { useTaskAudit } from './queries';
import { browserDetail, continuePrefill } from './taskAuditRules';
import { AuditSections } from './TaskAuditSections';
import './TaskAuditDrawer.css';

function useRetry(taskId: string) {
  const queryClient = useQueryClient();
  const toast = useToast();
  const setTaskAuditId = useAppStore((s) => s.setTaskAuditId);
  const [retrying, setRetrying] = useState(false);
  const retry = () => {
    if (retrying) return;
    setRetrying(true);
    const { backendUrl, locale } = useAppStore.getState();
    chatsApi.retryTask(backendUrl, taskId).then(
      (task) => {
        setRetrying(false);
        for (const prefix of ['session-detail', 'session-tasks', 'native-task-audit']) {
          void queryClient.invalidateQueries({ queryKey: [prefix] });
        }
        // The drawer follows the task the server queued (the same one again, or a new one).
        setTaskAuditId(task.id || taskId);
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

/** One task's audit trail: every step, hand-off and browser receipt, with retry and continue. */
export function TaskAuditDrawer({ taskId }: { taskId: string }) {
  const locale = useAppStore((s) => s.locale);
  const backendUrl = useAppStore((s) => s.backendUrl);
  const setTaskAuditId = useAppStore((s) => s.setTaskAuditId);
  const t = (en: string, zh: string) => localText(en, zh, locale);
  const query = useTaskAudit(backendUrl, taskId);
  const audit: TaskAudit | undefined = query.data;
  const browser = audit ? browserDetail(audit) : null;
  const { retry, retrying } = useRetry(taskId);
  const titleId = useId();
  const panel = useRef<HTMLDivElement>(null);
  const keepFocusInside = useModalFocus(panel);
  const close = () => setTaskAuditId(null);
  const closeLabel = t('Close task audit', '关闭任务审计');
  const webLink = webAuditLink(taskId);
  const firstLoad = query.isPending && !audit;
  const task = audit?.task;

  const continueFromResult = () => {
    if (audit) requestComposePrefill(continuePrefill(audit, locale));
    close();
  };

  return (
    <div className="zc-audit">
      <div className="zc-audit-backdrop" aria-hidden="true" onClick={close} />
      <div
        ref={panel}
        className="zc-audit-panel"
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        aria-busy={firstLoad}
        tabIndex={-1}
        onKeyDown={keepFocusInside}
        data-testid="native-task-audit-drawer"
        data-task-id={taskId}
      >
        <header className="zc-audit-header">
          <div className="zc-audit-titles">
            <span className="zc-audit-kicker">{t('Task audit', '任务审计')}</span>
            <h2 id={titleId} className="zc-audit-title">
              {task?.title || taskId}
            </h2>
            {task?.status && (
              <span className="zc-audit-status">
                {task.agent ? `${task.status} · ${task.agent}` : task.status}
              </span>
            )}
          </div>
          <button
            type="button"
            className="zc-audit-close"
            aria-label={closeLabel}
            title={closeLabel}
            onClick={close}
          >
            ×
          </button>
        </header>
        {/* Focusable so keyboard users can scroll a long trail. */}
        <div className="zc-audit-body" tabIndex={0}>
          {firstLoad && (
            <InlineStatusBox>{t('Loading audit trail...', '正在读取审计轨迹...')}</InlineStatusBox>
          )}
          {query.isError && (
            <div className="zc-audit-error" role="alert">
              <span>{t('Audit request failed.', '审计请求失败。')}</span>
              <button
                type="button"
                className="z-button z-button--ghost"
                onClick={() => void query.refetch()}
              >
                {t('Retry', '重试')}
              </button>
            </div>
          )}
          {audit && <AuditSections audit={audit} browser={browser} />}
        </div>
        <footer className="zc-audit-footer">
          <div className="zc-audit-row">
            <button
              type="button"
              className="z-button z-button--ghost"
              data-testid="task-replay-retry"
              disabled={retrying}
              onClick={retry}
            >
              {t('Retry task', '重试任务')}
            </button>
            <button
              type="button"
              className="z-button z-button--ghost"
              data-testid="task-replay-tool-continue"
              onClick={continueFromResult}
            >
              {t('Continue', '继续推进')}
            </button>
          </div>
          <button
            type="button"
            className="z-button z-button--primary z-button--block"
            data-testid="native-task-audit-open-web"
            onClick={() => void openExternal(webLink).catch(() => undefined)}
          >
            {t('Open full Web audit', '打开 Web 完整审计')}
          </button>
          <p className="zc-audit-link" title={webLink}>
            {webLink}
          </p>
        </footer>
      </div>
    </div>
  );
}
