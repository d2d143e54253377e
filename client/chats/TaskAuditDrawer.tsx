import { useId } from 'react';
import {
  localText,
  openExternal,
  requestComposePrefill,
  useAppStore,
  webAuditLink,
  type TaskAudit,
} from '../core';
import { DrawerPanel, InlineStatusBox } from '../ui';
import { useTaskAudit } from './queries';
import { browserDetail, continuePrefill } from './taskAuditRules';
import { AuditSections } from './TaskAuditSections';
import { useRetryTask } from './useRetryTask';
import './TaskAuditDrawer.css';
import './smallParts.css';

/** One task's audit trail: every step, hand-off and browser receipt, with retry and continue. */
export function TaskAuditDrawer({ taskId }: { taskId: string }) {
  const locale = useAppStore((s) => s.locale);
  const backendUrl = useAppStore((s) => s.backendUrl);
  const setTaskAuditId = useAppStore((s) => s.setTaskAuditId);
  const t = (en: string, zh: string) => localText(en, zh, locale);
  const query = useTaskAudit(backendUrl, taskId);
  const audit: TaskAudit | undefined = query.data;
  const browser = audit ? browserDetail(audit) : null;
  // The drawer follows the task the server queued.
  const { retry, retrying } = useRetryTask(taskId, (task) => setTaskAuditId(task.id || taskId));
  const titleId = useId();
  const close = () => setTaskAuditId(null);
  const webLink = webAuditLink(taskId);
  const firstLoad = query.isPending && !audit;
  const task = audit?.task;

  const continueFromResult = () => {
    if (audit) requestComposePrefill(continuePrefill(audit, locale));
    close();
  };

  const heading = (
    <div className="z-drawer__titles">
      <span className="zc-caps">{t('Task audit', '任务审计')}</span>
      <h2 id={titleId} className="z-drawer__title zc-audit-title">
        {task?.title || taskId}
      </h2>
      {task?.status && (
        <span className="zc-audit-status">
          {task.agent ? `${task.status} · ${task.agent}` : task.status}
        </span>
      )}
    </div>
  );
  const footer = (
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
  );

  return (
    <DrawerPanel
      titleId={titleId}
      heading={heading}
      closeLabel={t('Close task audit', '关闭任务审计')}
      onClose={close}
      width={480}
      testId="native-task-audit-drawer"
      busy={firstLoad}
      raised
      footer={footer}
      marks={{ 'data-task-id': taskId }}
    >
      <div className="zc-audit-body">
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
    </DrawerPanel>
  );
}
