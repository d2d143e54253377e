// The approvals page's two lists and the alerts for approvals that arrive out of sight.
import type { ActionApproval, Locale, ShellNotification } from '../core';
import { bilingualText, localText, textOf } from '../core';

/** At most this many decided approvals are listed. */
export const DECIDED_LIMIT = 8;

export type RiskLevel = 'HIGH' | 'MEDIUM' | 'LOW';

/** Pending approvals, and the first decided ones; both in the server's order. */
export function partitionApprovals(approvals: readonly ActionApproval[]): {
  pending: ActionApproval[];
  decided: ActionApproval[];
} {
  return {
    pending: approvals.filter((a) => a.status === 'PENDING'),
    decided: approvals.filter((a) => a.status !== 'PENDING').slice(0, DECIDED_LIMIT),
  };
}

export function riskOf(approval: ActionApproval): RiskLevel {
  return approval.riskLevel === 'HIGH' || approval.riskLevel === 'MEDIUM'
    ? approval.riskLevel
    : 'LOW';
}

/** The notification id of an approval; activating it leads to the approvals page. */
export const APPROVAL_ALERT_PREFIX = 'approval:';

/**
 * Alerts for pending approvals not seen before, and the ids to remember for the next read
 * (the approvals pending now, so the set never outgrows the list).
 */
export function newApprovalAlerts(
  seen: ReadonlySet<string>,
  approvals: readonly ActionApproval[],
  locale: Locale,
): { alerts: ShellNotification[]; seen: Set<string> } {
  const pending = approvals.filter((a) => a.status === 'PENDING' && textOf(a.id) !== '');
  const alerts = pending
    .filter((a) => !seen.has(textOf(a.id)))
    .map((a) => {
      const who = [textOf(a.agentName), bilingualText(textOf(a.professionLabel), locale)]
        .filter((part) => part !== '')
        .join(' · ');
      const context = textOf(a.context).trim();
      return {
        id: `${APPROVAL_ALERT_PREFIX}${textOf(a.id)}`,
        title: textOf(a.summary).trim() || localText('Approval needed', '需要你确认', locale),
        body: [who, context].filter((part) => part !== '').join('\n'),
      };
    });
  return { alerts, seen: new Set(pending.map((a) => textOf(a.id))) };
}
