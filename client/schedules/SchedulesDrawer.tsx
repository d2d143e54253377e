import { useQueryClient } from '@tanstack/react-query';
import {
  createSchedule,
  deleteSchedule,
  errorText,
  localText,
  runScheduleNow,
  updateSchedule,
  useAppStore,
} from '../core';
import { InlineStatusBox, StatTile, useToast } from '../ui';
import { useScheduleHealth, useScheduleList } from './queries';
import { useScheduleDrawerState, type ScheduleReceipt } from './scheduleDrawerState';
import { ScheduleCard } from './ScheduleCard';
import { ScheduleCreateBox } from './ScheduleCreateBox';
import {
  runNowTargets,
  runTaskId,
  scheduleService,
  schedulesOf,
  shortDateTime,
  DEFAULT_CRON,
  type ScheduleEntry,
} from './scheduleRules';
import '../ui/styles/WorkspaceDrawerParts.css';

const RECEIPTS: Record<ScheduleReceipt, readonly [string, string]> = {
  created: ['Scheduled handoff created', '定时交办已创建'],
  paused: ['Schedule paused', '定时交办已暂停'],
  resumed: ['Schedule resumed', '定时交办已恢复'],
  queued: ['Schedule run queued', '已安排立即执行'],
  updated: ['Schedule updated', '定时交办已更新'],
  deleted: ['Schedule deleted', '定时交办已删除'],
};

export function SchedulesSubtitle() {
  const locale = useAppStore((s) => s.locale);
  const url = useAppStore((s) => s.backendUrl);
  const { data } = useScheduleList(url);
  const active = schedulesOf(data).filter((s) => s.enabled).length;
  return <>{localText(`${active} active scheduled handoffs`, `${active} 条启用中`, locale)}</>;
}

export function SchedulesDrawer() {
  const locale = useAppStore((s) => s.locale);
  const url = useAppStore((s) => s.backendUrl);
  const setTaskAuditId = useAppStore((s) => s.setTaskAuditId);
  const queryClient = useQueryClient();
  const toast = useToast();
  const receipt = useScheduleDrawerState((s) => s.receipt);
  const editing = useScheduleDrawerState((s) => s.editing);
  const setState = useScheduleDrawerState((s) => s.set);
  const listRead = useScheduleList(url);
  const healthRead = useScheduleHealth(url);
  const t = (en: string, zh: string) => localText(en, zh, locale);

  const schedules = schedulesOf(listRead.data);
  const service = scheduleService(listRead.data, healthRead.data, listRead.isError);
  const active = schedules.filter((s) => s.enabled).length;

  const refresh = () => {
    void queryClient.invalidateQueries({ queryKey: ['native-schedules'] });
    void queryClient.invalidateQueries({ queryKey: ['native-schedules-health'] });
  };
  const done = (r: ScheduleReceipt) => {
    setState({ receipt: r });
    refresh();
  };
  const attempt = async (action: () => Promise<void>, failure: (e: string) => string) => {
    try {
      await action();
    } catch (error) {
      toast.error(failure(errorText(error)));
    }
  };

  const create = (prompt: string, cron: string) =>
    attempt(
      async () => {
        const { currentProjectId, currentSessionId } = useAppStore.getState();
        await createSchedule(url, {
          triggerType: 'cron',
          cronExpr: cron,
          promptText: prompt.trim(),
          projectId: currentProjectId,
          sessionId: currentSessionId,
          enabled: true,
        });
        setState({ newPrompt: '' });
        done('created');
      },
      (e) => t(`Create schedule failed: ${e}`, `创建定时交办失败: ${e}`),
    );

  const toggle = (s: ScheduleEntry) =>
    attempt(
      async () => {
        await updateSchedule(url, s.id, { enabled: !s.enabled });
        done(s.enabled ? 'paused' : 'resumed');
      },
      (e) => t(`Update failed: ${e}`, `更新失败: ${e}`),
    );

  const runNow = (s: ScheduleEntry) =>
    attempt(
      async () => {
        const { currentProjectId, currentSessionId } = useAppStore.getState();
        const answer = await runScheduleNow(
          url,
          s.id,
          runNowTargets(s, { projectId: currentProjectId, sessionId: currentSessionId }),
        );
        done('queued');
        const taskId = runTaskId(answer);
        if (taskId) setTaskAuditId(taskId);
      },
      (e) => t(`Run now failed: ${e}`, `立即执行失败: ${e}`),
    );

  const save = (edit: { id: string; prompt: string; cron: string }) =>
    attempt(
      async () => {
        await updateSchedule(url, edit.id, {
          promptText: edit.prompt.trim(),
          cronExpr: edit.cron.trim(),
        });
        if (useScheduleDrawerState.getState().editing?.id === edit.id) setState({ editing: null });
        done('updated');
      },
      (e) => t(`Save failed: ${e}`, `保存失败: ${e}`),
    );

  const remove = (s: ScheduleEntry) =>
    attempt(
      async () => {
        await deleteSchedule(url, s.id);
        if (useScheduleDrawerState.getState().editing?.id === s.id) setState({ editing: null });
        done('deleted');
      },
      (e) => t(`Delete failed: ${e}`, `删除失败: ${e}`),
    );

  const serviceText =
    service.storageReady && service.runnerReady
      ? t('AI will create tasks automatically when schedules fire.', '到点后 AI 会自动派生任务。')
      : service.storageReady
        ? t(
            'The automatic runner is reconnecting; run-now still works when storage is ready.',
            '自动执行器正在重连；存储就绪时仍可立即执行。',
          )
        : t('Schedule storage is resyncing.', '定时存储正在同步。');

  return (
    <div className="zw-drawer" data-testid="native-schedules-drawer">
      <ScheduleCreateBox onCreate={create} />

      <div className="zw-figures zw-figures--two" data-testid="native-schedules-summary">
        <StatTile caption={t('Active', '启用中')} value={active} tone="brand" />
        <StatTile caption={t('Total', '全部')} value={schedules.length} />
      </div>

      <section
        className={`zw-service ${service.healthy ? 'zw-service--ok' : 'zw-service--warn'}`}
        data-testid="native-schedules-service-state"
        aria-label={t('Scheduled handoff status', '定时交办状态')}
      >
        <div className="zw-caption">{t('Scheduled handoff status', '定时交办状态')}</div>
        <p>{serviceText}</p>
        {service.lastScanAt ? (
          <p className="zw-card__muted">
            {t('Last scan', '上次扫描')} · {shortDateTime(service.lastScanAt)}
          </p>
        ) : null}
      </section>

      {receipt ? (
        <div className="zw-receipt" role="status" data-testid="native-schedule-action-receipt">
          {t(...RECEIPTS[receipt])}
        </div>
      ) : null}

      {listRead.isError ? (
        <InlineStatusBox tone="danger">
          {t(
            'Scheduled handoffs are resyncing. Manual chat tasks still work.',
            '定时交办正在重新同步，聊天里的手动交办不受影响。',
          )}
        </InlineStatusBox>
      ) : listRead.isPending ? (
        <InlineStatusBox>
          {t('Loading scheduled handoffs...', '正在读取定时交办...')}
        </InlineStatusBox>
      ) : schedules.length === 0 ? (
        <InlineStatusBox>
          {t('No schedules yet. Create one above.', '还没有定时交办。可以先在上方创建一条。')}
        </InlineStatusBox>
      ) : (
        <ul className="zw-list">
          {schedules.map((s) => (
            <ScheduleCard
              key={s.id}
              schedule={s}
              edit={editing?.id === s.id ? editing : null}
              onEdit={() =>
                setState({
                  editing: { id: s.id, prompt: s.promptText, cron: s.cronExpr || DEFAULT_CRON },
                })
              }
              onEditChange={(edit) => setState({ editing: edit })}
              onCancel={() => setState({ editing: null })}
              onSave={save}
              onToggle={() => toggle(s)}
              onRunNow={() => runNow(s)}
              onDelete={() => remove(s)}
              onViewTask={setTaskAuditId}
            />
          ))}
        </ul>
      )}
    </div>
  );
}
