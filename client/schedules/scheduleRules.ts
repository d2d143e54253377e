// What the schedules drawer derives from the schedule list and the scheduler's health.
import { asList, asObject, isObject, textOf } from '../core';

export interface SchedulePreset {
  id: 'daily' | 'weekday' | 'weekly';
  cron: string;
  en: string;
  zh: string;
}

export const SCHEDULE_PRESETS: readonly SchedulePreset[] = [
  { id: 'daily', cron: '0 9 * * *', en: 'Every morning', zh: '每天早上' },
  { id: 'weekday', cron: '0 9 * * 1-5', en: 'Weekday mornings', zh: '工作日早上' },
  { id: 'weekly', cron: '0 9 * * 1', en: 'Every Monday', zh: '每周一' },
];

export const DEFAULT_CRON = '0 9 * * *';

/** The preset whose cron text is exactly the given one, if any. */
export function presetFor(cron: string): SchedulePreset['id'] | null {
  return SCHEDULE_PRESETS.find((p) => p.cron === cron)?.id ?? null;
}

export interface ScheduleEntry {
  id: string;
  triggerType: string;
  cronExpr: string;
  fireAt: string;
  promptText: string;
  projectId?: string;
  sessionId?: string;
  agentId?: string;
  enabled: boolean;
  nextFiresAt?: string;
  latestRun?: { status: string; workspaceTaskId?: string };
}

function optional(value: unknown): string | undefined {
  const text = textOf(value);
  return text === '' ? undefined : text;
}

function latestRunOf(value: unknown): ScheduleEntry['latestRun'] {
  if (!isObject(value)) return undefined;
  return { status: textOf(value.status), workspaceTaskId: optional(value.workspaceTaskId) };
}

export function schedulesOf(list: unknown): ScheduleEntry[] {
  return asList(asObject(list).schedules)
    .filter(isObject)
    .map((s) => ({
      id: textOf(s.id),
      triggerType: textOf(s.triggerType),
      cronExpr: textOf(s.cronExpr),
      fireAt: textOf(s.fireAt),
      promptText: textOf(s.promptText),
      projectId: optional(s.projectId),
      sessionId: optional(s.sessionId),
      agentId: optional(s.agentId),
      enabled: s.enabled === true,
      nextFiresAt: optional(s.nextFiresAt),
      latestRun: latestRunOf(s.latestRun),
    }));
}

export interface ScheduleService {
  storageReady: boolean;
  runnerReady: boolean;
  healthy: boolean;
  lastScanAt?: string;
}

/** Health of the scheduler from both reads; absent flags count as healthy. */
export function scheduleService(
  list: unknown,
  health: unknown,
  listFailed: boolean,
): ScheduleService {
  const h = asObject(health);
  const worker = asObject(h.worker);
  const storageReady = asObject(list).storageReady !== false && h.storageReady !== false;
  const runnerReady =
    worker.enabled !== false && worker.started !== false && worker.waitingForTables !== true;
  return {
    storageReady,
    runnerReady,
    healthy: !listFailed && storageReady && runnerReady,
    lastScanAt: optional(worker.lastScanAt),
  };
}

export interface DateTimeFormat {
  /** A BCP 47 locale; the system's when absent. */
  locale?: string;
  timeZone?: string;
}

/** Short month name, day, two-digit hour and minute; "—" for an absent or invalid date. */
export function shortDateTime(value: string | undefined, format: DateTimeFormat = {}): string {
  if (!value) return '—';
  const date = new Date(value);
  if (Number.isNaN(date.getTime())) return '—';
  return date.toLocaleString(format.locale, {
    month: 'short',
    day: 'numeric',
    hour: '2-digit',
    minute: '2-digit',
    timeZone: format.timeZone,
  });
}

/** What a schedule's card says about when it fires: its cron (or firing time) and the next time. */
export function scheduleTiming(
  schedule: ScheduleEntry,
  nextLabel: string,
  format: DateTimeFormat = {},
): string {
  const when = schedule.triggerType === 'cron' ? schedule.cronExpr : schedule.fireAt;
  if (schedule.nextFiresAt === undefined) return when;
  return `${when} · ${nextLabel} ${shortDateTime(schedule.nextFiresAt, format)}`;
}

/** Where "Run now" sends the work: the schedule's own project and chat, else the current ones. */
export function runNowTargets(
  schedule: ScheduleEntry,
  current: { projectId: string | null; sessionId: string | null },
): { projectId?: string | null; sessionId?: string | null; agentId?: string } {
  return {
    projectId: schedule.projectId ?? current.projectId,
    sessionId: schedule.sessionId ?? current.sessionId,
    agentId: schedule.agentId,
  };
}

/** The task a "Run now" answer created, when it says. */
export function runTaskId(answer: unknown): string | undefined {
  return optional(asObject(asObject(answer).latestRun).workspaceTaskId);
}
