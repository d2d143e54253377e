import type { Locale, TaskAudit, TaskHandoff, TaskTrace } from '../core';
import { localText, openExternal, requestComposePrefill, useAppStore } from '../core';
import { InlineStatusBox, StatTile } from '../ui';
import { continueQaPrefill, writebackTiles, type BrowserDetail } from './taskAuditRules';

type T = (en: string, zh: string) => string;

function localDateTime(iso: string): string {
  const at = new Date(iso);
  return Number.isNaN(at.getTime()) ? '' : at.toLocaleString();
}

function WritebackSummary({
  audit,
  browser,
  t,
}: {
  audit: TaskAudit;
  browser: BrowserDetail | null;
  t: T;
}) {
  const tiles = writebackTiles(audit, browser);
  const synced = audit.traces.length > 0;
  const { inputText, outputText } = audit.task;
  return (
    <section className="zc-audit-section" data-testid="task-replay-sync-summary">
      <div className="zc-audit-heading">
        <h3>{t('Execution writeback', '执行回填总览')}</h3>
        <span className={synced ? 'zc-audit-badge is-brand' : 'zc-audit-badge'}>
          {synced ? t('Synced', '已同步') : t('Waiting', '等待执行')}
        </span>
      </div>
      <div className="zc-audit-tiles zc-audit-tiles-4">
        <StatTile caption={t('Steps', '轨迹')} value={tiles.steps} />
        <StatTile caption={t('Tools', '工具')} value={tiles.tools} />
        <StatTile caption={t('Sources', '来源')} value={tiles.sources} />
        <StatTile caption={t('Outputs', '产物')} value={tiles.outputs} />
      </div>
      {(inputText || outputText) && (
        <div className="zc-audit-io">
          {inputText && (
            <p className="zc-audit-clamp3" data-testid="task-replay-input-summary">
              <strong>{t('Input', '输入')}:</strong> {inputText}
            </p>
          )}
          {outputText && (
            <p className="zc-audit-clamp3" data-testid="task-replay-output-summary">
              <strong>{t('Output', '输出')}:</strong> {outputText}
            </p>
          )}
        </div>
      )}
    </section>
  );
}

function ReceiptList({ title, entries }: { title: string; entries: string[] }) {
  if (entries.length === 0) return <div className="zc-audit-receipt-list">{`${title}: 0`}</div>;
  return (
    <div className="zc-audit-receipt-list">
      <div>{title}</div>
      <ul>
        {entries.map((entry) => (
          <li key={entry}>{entry}</li>
        ))}
      </ul>
    </div>
  );
}

function BrowserSection({ detail, locale, t }: { detail: BrowserDetail; locale: Locale; t: T }) {
  const setTaskAuditId = useAppStore((s) => s.setTaskAuditId);
  const hasReceipt = detail.sources.length > 0 || detail.screenshots.length > 0;
  return (
    <section className="zc-audit-section zc-audit-browser" data-testid="task-replay-browser-detail">
      <h3>{t('Browser service', '浏览器服务')}</h3>
      <p className="zc-audit-oneline">{detail.pageUrl || t('Current chat page', '当前聊天页面')}</p>
      <p className="zc-audit-muted">{detail.outcome}</p>
      <span className="zc-audit-badge" data-testid="task-replay-browser-service">
        {detail.toolName}
      </span>
      {detail.failureReason && (
        <p className="zc-audit-warn" data-testid="task-replay-browser-readiness">
          {detail.failureReason}
        </p>
      )}
      {hasReceipt && (
        <div className="zc-audit-receipt" data-testid="task-replay-browser-receipt">
          <ReceiptList title={t('Sources', '来源')} entries={detail.sources} />
          <ReceiptList title={t('Screenshots', '截图')} entries={detail.screenshots} />
        </div>
      )}
      <div className="zc-audit-row">
        <button
          type="button"
          className="z-button z-button--ghost"
          data-testid="task-replay-browser-continue"
          onClick={() => {
            requestComposePrefill(continueQaPrefill(detail, locale));
            setTaskAuditId(null);
          }}
        >
          {t('Continue QA', '继续检查')}
        </button>
        {detail.pageUrl && (
          <button
            type="button"
            className="z-button z-button--ghost"
            data-testid="task-replay-browser-open"
            onClick={() => void openExternal(detail.pageUrl).catch(() => undefined)}
          >
            {t('Open page', '打开页面')}
          </button>
        )}
      </div>
    </section>
  );
}

function TraceEntry({ trace, position }: { trace: TaskTrace; position: number }) {
  return (
    <li className="zc-audit-entry" data-testid="native-task-trace" data-type={trace.type}>
      <span className="zc-round-mark zc-audit-step" aria-hidden="true">
        {position}
      </span>
      <div className="zc-audit-entry-body">
        <div className="zc-audit-badges">
          <span className="zc-audit-badge">{trace.type}</span>
          {trace.toolName && <span className="zc-audit-badge">{trace.toolName}</span>}
        </div>
        <strong className="zc-audit-clamp2">{trace.title || trace.type}</strong>
        <p className="zc-audit-clamp4 zc-audit-pre">{trace.content}</p>
        <time className="zc-audit-muted" dateTime={trace.createdAt}>
          {localDateTime(trace.createdAt)}
        </time>
      </div>
    </li>
  );
}

function HandoffEntry({ handoff }: { handoff: TaskHandoff }) {
  return (
    <li className="zc-audit-entry" data-testid="native-task-handoff">
      <div className="zc-audit-entry-body">
        <div className="zc-audit-badges">
          <strong>{handoff.title}</strong>
          <span className="zc-audit-badge">{handoff.status}</span>
        </div>
        {handoff.instruction && <p>{handoff.instruction}</p>}
        {handoff.contextSummary && <p className="zc-audit-muted">{handoff.contextSummary}</p>}
        <time className="zc-audit-muted" dateTime={handoff.createdAt}>
          {localDateTime(handoff.createdAt)}
        </time>
      </div>
    </li>
  );
}

/** The audit's sections, in the order a reader follows the task. */
export function AuditSections({
  audit,
  browser,
}: {
  audit: TaskAudit;
  browser: BrowserDetail | null;
}) {
  const locale = useAppStore((s) => s.locale);
  const t: T = (en, zh) => localText(en, zh, locale);
  const { summary } = audit;
  return (
    <>
      <WritebackSummary audit={audit} browser={browser} t={t} />
      {browser && <BrowserSection detail={browser} locale={locale} t={t} />}
      <div className="zc-audit-tiles zc-audit-tiles-5">
        <StatTile caption={t('Steps', '轨迹')} value={summary.totalTraces} />
        <StatTile caption={t('Tools', '工具')} value={summary.toolCallsCount} />
        <StatTile caption={t('Memory', '记忆')} value={summary.memoryHits} />
        <StatTile caption={t('Approvals', '审批')} value={summary.approvalsCount} />
        <StatTile caption={t('Handoffs', '接力')} value={summary.handoffCount} />
      </div>
      <section className="zc-audit-section">
        <h3>{t('Execution trace', '执行轨迹')}</h3>
        {audit.traces.length === 0 ? (
          <InlineStatusBox>
            {t(
              'No trace yet. It appears as soon as the AI starts working.',
              '还没有轨迹。AI 开始执行后会出现在这里。',
            )}
          </InlineStatusBox>
        ) : (
          <ol className="zc-audit-list">
            {audit.traces.map((trace, i) => (
              <TraceEntry key={trace.id} trace={trace} position={i + 1} />
            ))}
          </ol>
        )}
      </section>
      <section className="zc-audit-section">
        <h3>{t('AI handoff chain', 'AI 接力链路')}</h3>
        {audit.handoffs.length === 0 ? (
          <InlineStatusBox>
            {t('No handoff recorded for this task.', '这个任务还没有接力记录。')}
          </InlineStatusBox>
        ) : (
          <ul className="zc-audit-list">
            {audit.handoffs.map((handoff) => (
              <HandoffEntry key={handoff.id} handoff={handoff} />
            ))}
          </ul>
        )}
      </section>
    </>
  );
}
