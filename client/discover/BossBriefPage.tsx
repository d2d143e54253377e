import { useMemo, type ReactNode } from 'react';
import { useQuery } from '@tanstack/react-query';
import { bilingualText, cacheKeys, localText, useAppStore } from '../core';
import { SubPageHeader } from '../ui';
import { discoverApi } from './api';
import { outputsLine, WINS_LIMIT } from './briefRules';
import { startOfLocalDay } from './periods';
import '../ui/styles/tones.css';
import '../ui/styles/WorkspaceScreens.css';

export function BossBriefPage() {
  const url = useAppStore((s) => s.backendUrl);
  const locale = useAppStore((s) => s.locale);
  const t = (en: string, zh: string) => localText(en, zh, locale);
  const today = useMemo(() => new Date(), []);
  const since = startOfLocalDay(today).toISOString();

  const reports = useQuery({
    queryKey: cacheKeys.reportsBare(),
    queryFn: () => discoverApi.reports(url),
  });
  const outputs = useQuery({
    queryKey: cacheKeys.outputsSummary(url, since),
    queryFn: () => discoverApi.outputsSummary(url, new Date(since)),
  });
  const wins = (reports.data ?? []).slice(0, WINS_LIMIT);
  // The date as the system writes it, whatever the app's language.
  const date = today.toLocaleDateString(undefined, {
    weekday: 'long',
    day: 'numeric',
    month: 'long',
    year: 'numeric',
  });

  let outputText: string;
  if (outputs.data) outputText = outputsLine(outputs.data, locale);
  else if (outputs.isError) outputText = t('Output counts are unavailable.', '暂时无法统计产出。');
  else outputText = t('Counting…', '统计中…');

  return (
    <div className="zw-screen" data-testid="native-boss-brief">
      <SubPageHeader title={t("Today's recap", '今日简报')} />
      <div className="zw-screen__body">
        <p className="zw-muted" data-testid="boss-brief-date">
          {date}
        </p>
        <BriefCard icon="🏆" tint="brand" label={t('Wins', '干完的事')} testId="boss-brief-wins">
          {wins.length > 0 ? (
            <ul className="zw-brief__list">
              {wins.map((r) => (
                <li key={r.id}>· {bilingualText(r.title, locale)}</li>
              ))}
            </ul>
          ) : (
            <p>
              <em>{t('Quiet day so far.', '今天还没什么事。')}</em>
            </p>
          )}
        </BriefCard>
        <BriefCard icon="⏸" tint="warning" label={t('Waiting on you', '等你拍板')}>
          <p>{t('Check Needs your nod →', '看待确认列表 →')}</p>
        </BriefCard>
        <BriefCard icon="✦" tint="purple" label={t('Learned about you', '多懂你的事')}>
          <p>
            <em>{t('Coming soon — your AI team is still learning.', '快了 — AI 团队还在学。')}</em>
          </p>
        </BriefCard>
        <BriefCard icon="📂" tint="info" label={t('Outputs', '产出')} testId="boss-brief-outputs">
          <p aria-live="polite">{outputText}</p>
        </BriefCard>
      </div>
    </div>
  );
}

function BriefCard({
  icon,
  tint,
  label,
  testId,
  children,
}: {
  icon: string;
  tint: string;
  label: string;
  testId?: string;
  children: ReactNode;
}) {
  return (
    <section className="zw-card zw-brief" data-testid={testId}>
      <h2 className={`zw-brief__head zw-tint--${tint}`}>
        <span aria-hidden="true">{icon}</span>
        <span>{label}</span>
      </h2>
      <div className="zw-brief__body">{children}</div>
    </section>
  );
}
