import { useRef, useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import {
  bilingualText,
  cacheKeys,
  localText,
  textOf,
  useAppStore,
  type ActionApproval,
} from '../core';
import type { ApprovalDecision } from '../core';
import { SubPageHeader, useToast } from '../ui';
import { approvalsApi } from './api';
import { partitionApprovals, riskOf, type RiskLevel } from './approvalRules';
import '../ui/styles/tones.css';
import '../ui/styles/WorkspaceScreens.css';

const RISK_CHIPS: Record<RiskLevel, { tone: string; en: string; zh: string }> = {
  HIGH: { tone: 'danger', en: 'High risk', zh: '高风险' },
  MEDIUM: { tone: 'warning', en: 'Medium', zh: '中等' },
  LOW: { tone: 'brand', en: 'Low', zh: '低' },
};

function timeOfDay(iso: unknown): string {
  const date = new Date(textOf(iso));
  return Number.isNaN(date.getTime())
    ? ''
    : date.toLocaleTimeString(undefined, { hour: '2-digit', minute: '2-digit' });
}

export function ApprovalsPage() {
  const url = useAppStore((s) => s.backendUrl);
  const locale = useAppStore((s) => s.locale);
  const t = (en: string, zh: string) => localText(en, zh, locale);
  const toast = useToast();
  const cache = useQueryClient();
  const approvals = useQuery({
    queryKey: cacheKeys.approvals(),
    queryFn: () => approvalsApi.listApprovals(url),
  });
  // The approvals whose decision is on its way: their buttons wait, so a double press sends
  // one decision.
  const [deciding, setDeciding] = useState<ReadonlySet<string>>(new Set());
  const inFlight = useRef(new Set<string>());

  const decide = async (approval: ActionApproval, decision: ApprovalDecision) => {
    const id = textOf(approval.id);
    if (inFlight.current.has(id)) return;
    inFlight.current.add(id);
    setDeciding((s) => new Set(s).add(id));
    try {
      await approvalsApi.decideApproval(url, id, decision);
      toast.success(
        decision === 'approve' ? t('Going ahead', '去做了') : t('Holding off', '先不做'),
      );
      await Promise.all([
        cache.invalidateQueries({ queryKey: cacheKeys.approvals() }),
        cache.invalidateQueries({ queryKey: cacheKeys.reminders() }),
      ]);
    } catch {
      // The card stays pending; the next read shows what the server holds.
    } finally {
      inFlight.current.delete(id);
      setDeciding((s) => {
        const next = new Set(s);
        next.delete(id);
        return next;
      });
    }
  };

  const { pending, decided } = partitionApprovals(approvals.data ?? []);

  return (
    <div className="zw-screen" data-testid="native-approvals-page">
      <SubPageHeader
        title={t('Needs your nod', '待确认')}
        aside={
          pending.length > 0 ? (
            <span
              className="zw-count-badge"
              aria-label={t(`${pending.length} waiting`, `${pending.length} 件待确认`)}
              data-testid="native-approvals-count"
            >
              {pending.length}
            </span>
          ) : null
        }
      />
      <div className="zw-screen__body">
        {pending.length === 0 && decided.length === 0 ? (
          <div className="zw-empty" data-testid="native-approvals-empty">
            <span className="zw-empty__mark" aria-hidden="true">
              ✓
            </span>
            <p>
              {t(
                'Nothing waiting for you. AI is shipping the rest.',
                '没什么需要你定的。其它 AI 都在跑。',
              )}
            </p>
          </div>
        ) : null}

        {pending.length > 0 ? (
          <section aria-labelledby="zw-approvals-pending">
            <h2 className="zw-caption" id="zw-approvals-pending">
              {t('Waiting on you', '正在等你')}
            </h2>
            <ul className="zw-approvals">
              {pending.map((approval) => {
                const id = textOf(approval.id);
                const risk = RISK_CHIPS[riskOf(approval)];
                const busy = deciding.has(id);
                const context = textOf(approval.context);
                return (
                  <li
                    key={id}
                    className="zw-card zw-approval"
                    data-testid="native-approval-card"
                    data-approval-id={id}
                    aria-busy={busy}
                  >
                    <div className="zw-approval__meta">
                      <span
                        className={`zw-chip zw-tone--${risk.tone}`}
                        data-testid="native-approval-risk"
                      >
                        {t(risk.en, risk.zh)}
                      </span>
                      <span className="zw-muted">
                        {textOf(approval.agentName)} ·{' '}
                        {bilingualText(textOf(approval.professionLabel), locale)}
                      </span>
                    </div>
                    <p className="zw-approval__summary">{textOf(approval.summary)}</p>
                    {context ? <p className="zw-approval__context">{context}</p> : null}
                    <div className="zw-approval__actions">
                      <button
                        type="button"
                        className="z-button z-button--primary"
                        disabled={busy}
                        onClick={() => void decide(approval, 'approve')}
                        data-testid="native-approval-approve"
                      >
                        {t('👍 Go ahead', '👍 去做')}
                      </button>
                      <button
                        type="button"
                        className="z-button z-button--ghost"
                        disabled={busy}
                        onClick={() => void decide(approval, 'reject')}
                        data-testid="native-approval-reject"
                      >
                        {t('Not now', '先别')}
                      </button>
                    </div>
                  </li>
                );
              })}
            </ul>
          </section>
        ) : null}

        {decided.length > 0 ? (
          <section aria-labelledby="zw-approvals-decided">
            <h2 className="zw-caption" id="zw-approvals-decided">
              {t('Recently decided', '最近已处理')}
            </h2>
            <ul className="zw-card zw-decided">
              {decided.map((approval) => {
                const approved = approval.status === 'APPROVED';
                return (
                  <li
                    key={textOf(approval.id)}
                    className="zw-decided__row"
                    data-testid="native-approval-decided"
                    data-status={textOf(approval.status)}
                  >
                    <span className={`zw-chip zw-tone--${approved ? 'brand' : 'muted'}`}>
                      {approved ? t('OK', '已同意') : t('No', '拒绝')}
                    </span>
                    <span className="zw-decided__summary">{textOf(approval.summary)}</span>
                    <time className="zw-muted" dateTime={textOf(approval.createdAt)}>
                      {timeOfDay(approval.createdAt)}
                    </time>
                  </li>
                );
              })}
            </ul>
          </section>
        ) : null}
      </div>
    </div>
  );
}
