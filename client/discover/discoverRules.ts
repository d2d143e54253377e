// What the Discover page derives from the workspace reads, and where each of its rows leads.
import {
  paths,
  type ActionApproval,
  type DrawerKey,
  type ReportEntry,
  type SessionAgent,
  type WorkspaceTask,
} from '../core';

/** At most this many working teammates are listed on the live status card. */
export const LIVE_STATUS_LIMIT = 4;
/** At most this many reports are listed on the recent card. */
export const RECENT_REPORTS_LIMIT = 4;

const MOVING = new Set(['RUNNING', 'QUEUED', 'BLOCKED', 'PAUSED']);

/** Where an entrance leads: a task's audit, a drawer, or a route. */
export type Entrance =
  | { kind: 'audit'; taskId: string }
  | { kind: 'drawer'; drawer: DrawerKey }
  | { kind: 'route'; path: string };

export interface EntranceActions {
  setTaskAuditId(taskId: string): void;
  setOpenDrawer(drawer: DrawerKey): void;
  navigate(path: string): void;
}

export function followEntrance(entrance: Entrance, actions: EntranceActions): void {
  if (entrance.kind === 'audit') actions.setTaskAuditId(entrance.taskId);
  else if (entrance.kind === 'drawer') actions.setOpenDrawer(entrance.drawer);
  else actions.navigate(entrance.path);
}

export function activeTeammates(agents: readonly SessionAgent[]): SessionAgent[] {
  return agents.filter((a) => a.state !== 'idle');
}

export function pendingApprovals(approvals: readonly ActionApproval[]): ActionApproval[] {
  return approvals.filter((a) => a.status === 'PENDING');
}

export function movingTasks(tasks: readonly WorkspaceTask[]): WorkspaceTask[] {
  return tasks.filter((t) => MOVING.has(t.status));
}

function taskIdOf(record: { taskId?: unknown }): string {
  return typeof record.taskId === 'string' ? record.taskId : '';
}

/** The first pending approval that names its task opens that task; else the approvals page. */
export function approvalsEntrance(approvals: readonly ActionApproval[]): Entrance {
  const withTask = pendingApprovals(approvals).find((a) => taskIdOf(a) !== '');
  return withTask
    ? { kind: 'audit', taskId: taskIdOf(withTask) }
    : { kind: 'route', path: paths.approvals() };
}

/** A report opens its task when it names one; else the team activity drawer. */
export function reportEntrance(report: ReportEntry | undefined): Entrance {
  const taskId = report ? taskIdOf(report) : '';
  return taskId !== '' ? { kind: 'audit', taskId } : { kind: 'drawer', drawer: 'neural' };
}

/** The first task of the chat opens its audit; without one, the chats. */
export function tasksEntrance(tasks: readonly WorkspaceTask[]): Entrance {
  const first = tasks[0];
  return first ? { kind: 'audit', taskId: first.id } : { kind: 'route', path: paths.chats() };
}
