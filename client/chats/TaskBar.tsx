import { useCallback, useRef, useState } from 'react';
import type { WorkspaceTask } from '../core';
import { localText, useAppStore } from '../core';
import { Pulse } from '../ui';
import { messageTimeLabel } from './messageTime';
import { MAX_CHIPS, statusDot } from './taskTrackingRules';
import { useDismiss } from './useDismiss';
import './TaskBar.css';
import './smallParts.css';

function TaskPopover({ task, onClose }: { task: WorkspaceTask; onClose(): void }) {
  const locale = useAppStore((s) => s.locale);
  const setTaskAuditId = useAppStore((s) => s.setTaskAuditId);
  const t = (en: string, zh: string) => localText(en, zh, locale);
  const closeLabel = t('Close task details', '关闭任务详情');
  const time = messageTimeLabel(task.createdAt);
  return (
    <div className="zc-task-popover" role="dialog" aria-label={t('Task details', '任务详情')}>
      <div className="zc-caps">{`${task.agent || 'AI'} · ${task.status}`}</div>
      <div className="zc-task-popover-head">
        <strong className="zc-task-popover-title" title={task.title}>
          {task.title}
        </strong>
        <button
          type="button"
          className="zc-task-popover-close"
          aria-label={closeLabel}
          title={closeLabel}
          onClick={onClose}
        >
          ×
        </button>
      </div>
      <p className="zc-task-popover-time">{t(`Started ${time}`, `创建于 ${time}`)}</p>
      <button
        type="button"
        className="z-button z-button--primary z-button--block"
        data-testid="native-task-audit-open"
        onClick={() => {
          setTaskAuditId(task.id);
          onClose();
        }}
      >
        {t('Inspect task audit', '查看任务审计')}
      </button>
    </div>
  );
}

/** The tasks of the open chat, newest first, under the title bar; each opens a details popover. */
export function TaskBar() {
  const tasks = useAppStore((s) => s.tasks);
  const locale = useAppStore((s) => s.locale);
  const [openId, setOpenId] = useState<string | null>(null);
  const bar = useRef<HTMLDivElement>(null);

  const closePopover = useCallback(() => setOpenId(null), []);
  useDismiss(bar, closePopover, openId !== null);

  if (tasks.length === 0) return null;
  // The popover follows its task: when the task leaves the list, the popover goes with it.
  const open = openId ? tasks.find((task) => task.id === openId) : undefined;
  return (
    <div ref={bar} className="zc-taskbar" data-testid="native-task-bar">
      <div
        className="zc-taskbar-strip"
        role="region"
        aria-live="polite"
        aria-label={localText('In-flight tasks', '正在运行的任务', locale)}
      >
        <span className="zc-taskbar-label zc-caps">{localText('In flight', '正在跑', locale)}</span>
        {tasks.slice(0, MAX_CHIPS).map((task) => {
          const expanded = task.id === open?.id;
          return (
            <button
              key={task.id}
              type="button"
              className={expanded ? 'zc-task-chip is-open' : 'zc-task-chip'}
              data-testid="native-task-chip"
              data-task-id={task.id}
              data-status={task.status}
              title={task.title}
              aria-label={`${task.title} · ${task.status}`}
              aria-expanded={expanded}
              aria-haspopup="dialog"
              onClick={() => setOpenId(expanded ? null : task.id)}
            >
              {statusDot(task.status) === 'running' ? (
                <Pulse className="zc-task-dot zc-dot-running" />
              ) : (
                <span
                  className={`zc-task-dot zc-dot-${statusDot(task.status)}`}
                  aria-hidden="true"
                />
              )}
              <span className="zc-task-chip-title">{task.title}</span>
            </button>
          );
        })}
      </div>
      {open && <TaskPopover task={open} onClose={closePopover} />}
    </div>
  );
}
