import { useState } from 'react';
import { localText, useAppStore } from '../core';
import type { ScheduleEdit } from './scheduleDrawerState';
import { scheduleTiming, type ScheduleEntry } from './scheduleRules';

export interface ScheduleCardProps {
  schedule: ScheduleEntry;
  /** The edit in progress when this schedule is the one being edited. */
  edit: ScheduleEdit | null;
  onEdit(): void;
  onEditChange(edit: ScheduleEdit): void;
  onCancel(): void;
  onSave(edit: ScheduleEdit): Promise<void>;
  onToggle(): void;
  onRunNow(): void;
  onDelete(): void;
  onViewTask(taskId: string): void;
}

export function ScheduleCard({
  schedule: s,
  edit,
  onEdit,
  onEditChange,
  onCancel,
  onSave,
  onToggle,
  onRunNow,
  onDelete,
  onViewTask,
}: ScheduleCardProps) {
  const locale = useAppStore((st) => st.locale);
  const [saving, setSaving] = useState(false);
  const t = (en: string, zh: string) => localText(en, zh, locale);

  const save = async () => {
    if (!edit || saving) return;
    setSaving(true);
    try {
      await onSave(edit);
    } finally {
      setSaving(false);
    }
  };

  return (
    <li
      className="zw-card"
      data-testid="native-schedule-item"
      data-schedule-id={s.id}
      data-enabled={s.enabled ? 'true' : 'false'}
    >
      <div className="zw-card__head">
        <span
          className={`zw-tile ${s.enabled ? 'zw-tile--brand' : 'zw-tile--muted'}`}
          aria-hidden="true"
        >
          ⏱
        </span>
        {edit ? (
          <div className="zw-card__edit">
            <textarea
              className="z-input zw-textarea"
              rows={2}
              value={edit.prompt}
              aria-label={t('Scheduled prompt', '定时交办内容')}
              onChange={(e) => onEditChange({ ...edit, prompt: e.target.value })}
              data-testid="native-schedule-edit-prompt"
            />
            <input
              className="z-input z-input--mono zw-cron"
              value={edit.cron}
              spellCheck={false}
              aria-label={t('Cron expression', 'Cron 表达式')}
              onChange={(e) => onEditChange({ ...edit, cron: e.target.value })}
              data-testid="native-schedule-edit-cron"
            />
          </div>
        ) : (
          <div className="zw-card__body">
            <strong className="zw-card__title">{s.promptText}</strong>
            <p className="zw-card__muted zw-mono">{scheduleTiming(s, t('next', '下次'))}</p>
          </div>
        )}
      </div>
      {!edit && s.latestRun ? (
        <div className="zw-latest-run" data-testid="native-schedule-latest-run">
          <span>
            {t('Latest run', '最近执行')} · {s.latestRun.status}
          </span>
          {s.latestRun.workspaceTaskId ? (
            <button
              type="button"
              className="zw-link"
              onClick={() => onViewTask(s.latestRun?.workspaceTaskId ?? '')}
            >
              {t('View', '查看')}
            </button>
          ) : null}
        </div>
      ) : null}
      <div className="zw-card__actions">
        {edit ? (
          <>
            <button
              type="button"
              className="z-button z-button--primary zw-small"
              disabled={saving || edit.prompt.trim() === '' || edit.cron.trim() === ''}
              onClick={() => void save()}
              data-testid="native-schedule-edit-save"
            >
              {t('Save', '保存')}
            </button>
            <button
              type="button"
              className="z-button z-button--ghost zw-small"
              onClick={onCancel}
              data-testid="native-schedule-edit-cancel"
            >
              {t('Cancel', '取消')}
            </button>
          </>
        ) : (
          <>
            <button
              type="button"
              className="z-button z-button--ghost zw-small"
              onClick={onEdit}
              data-testid="native-schedule-edit"
            >
              {t('Edit', '编辑')}
            </button>
            <button
              type="button"
              className="z-button z-button--ghost zw-small"
              onClick={onToggle}
              data-testid="native-schedule-toggle"
            >
              {s.enabled ? t('Pause', '暂停') : t('Resume', '恢复')}
            </button>
            <button
              type="button"
              className="z-button zw-small zw-brand-tint"
              onClick={onRunNow}
              data-testid="native-schedule-run-now"
            >
              {t('Run now', '现在执行')}
            </button>
            <button
              type="button"
              className="z-button z-button--ghost zw-small zw-danger-text zw-push-right"
              onClick={onDelete}
              data-testid="native-schedule-delete"
            >
              {t('Delete', '删除')}
            </button>
          </>
        )}
      </div>
    </li>
  );
}
