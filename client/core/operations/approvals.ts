// Action approvals of the workspace, and the notifications and reminders they make.
import type { ActionApproval } from '../records';
import { apiRequest, pathSegment } from '../transport';
import { isObject, textOf, textOr } from '../values';
import { itemsOf, orNull, projectListRequest } from './shared';

/** The id of the first of the workspace's projects, whose approvals are the ones covered; none without projects. */
export function firstProjectId(projects: unknown[]): string | null {
  const first = projects[0];
  return isObject(first) ? textOf(first.id) : null;
}

/**
 * Pending action approvals of the workspace's first project (the only one covered). A caller
 * that already knows that project's id passes it and saves the project lookup.
 */
export async function listApprovals(
  address: string,
  projectId?: string | null,
): Promise<ActionApproval[]> {
  const id =
    projectId === undefined ? firstProjectId(await projectListRequest(address)) : projectId;
  if (id === null) return [];
  const answer = await apiRequest(
    address,
    `/workspace/projects/${pathSegment(id)}/action-approvals`,
  );
  return itemsOf(answer).filter(isObject);
}

export type ApprovalDecision = 'approve' | 'reject';

export function decideApproval(
  address: string,
  approvalId: string,
  decision: ApprovalDecision,
): Promise<unknown> {
  return apiRequest(
    address,
    `/workspace/action-approvals/${pathSegment(approvalId)}/${pathSegment(decision)}`,
    { method: 'POST' },
  );
}

export interface WorkspaceNotification {
  id: string;
  title: string;
  body?: string;
  read: false;
  createdAt: string;
  kind: 'APPROVAL';
}

export interface Reminder {
  id: string;
  kind: string;
  message: string;
  count: number;
  sessionId?: string;
}

async function approvalsOrEmpty(address: string): Promise<ActionApproval[]> {
  return (await orNull(listApprovals(address))) ?? [];
}

export async function notifications(address: string): Promise<WorkspaceNotification[]> {
  return notificationsFrom(await approvalsOrEmpty(address));
}

/** The notifications that approvals make: one for each pending one. */
export function notificationsFrom(approvals: ActionApproval[]): WorkspaceNotification[] {
  return approvals
    .filter((a) => a.status === 'PENDING')
    .map((a) => {
      const n: WorkspaceNotification = {
        id: textOf(a.id),
        title: textOr('Approval needed', a.summary),
        read: false,
        createdAt: textOf(a.createdAt),
        kind: 'APPROVAL',
      };
      if (typeof a.context === 'string') n.body = a.context;
      return n;
    });
}

export async function reminders(address: string): Promise<Reminder[]> {
  return remindersFrom(await approvalsOrEmpty(address));
}

/** The reminder that approvals make: one line while any is pending. */
export function remindersFrom(approvals: ActionApproval[]): Reminder[] {
  const pending = approvals.filter((a) => a.status === 'PENDING').length;
  if (pending === 0) return [];
  return [
    {
      id: 'pending-approvals',
      kind: 'PENDING',
      count: pending,
      message: `${pending} approval${pending === 1 ? '' : 's'} waiting`,
    },
  ];
}
