import { useMemo } from 'react';
import { useQuery } from '@tanstack/react-query';
import { bilingualText, cacheKeys, localText, ProfessionCatalogue, useAppStore } from '../core';
import { SubPageHeader } from '../ui';
import { discoverApi } from './api';
import { growthFigure, teammateFor } from './growthRules';
import { startOfLocalWeek } from './periods';
import { useChatAgents } from './queries';
import '../ui/styles/WorkspaceScreens.css';

export function TeamGrowthPage() {
  const url = useAppStore((s) => s.backendUrl);
  const sessionId = useAppStore((s) => s.currentSessionId);
  const locale = useAppStore((s) => s.locale);
  const t = (en: string, zh: string) => localText(en, zh, locale);
  const since = useMemo(() => startOfLocalWeek(new Date()).toISOString(), []);

  const agents = useChatAgents(url, sessionId);
  const growth = useQuery({
    queryKey: cacheKeys.teamGrowth(url, since),
    queryFn: () => discoverApi.teamGrowth(url, new Date(since)),
  });
  const chatAgents = sessionId ? (agents.data ?? []) : [];
  const growthList = growth.data ?? [];
  const professionOf = (agentId: string) =>
    growthList.find((g) => g.agentId === agentId)?.professionId;
  const total = ProfessionCatalogue.totalMembers();

  return (
    <div className="zw-screen" data-testid="native-team-growth">
      <SubPageHeader title={t('AI team is growing', 'AI 团队在变好')} />
      <div className="zw-screen__body">
        <p className="zw-muted">{t(`This week · ${total} AI`, `本周 · ${total} 位 AI`)}</p>
        <ul className="zw-card zw-growth">
          {ProfessionCatalogue.list().flatMap((profession) =>
            profession.members.map((member) => {
              const teammate = teammateFor(profession, member, chatAgents, professionOf);
              const k = growth.data ? growthFigure(profession, member, growthList) : undefined;
              return (
                <li
                  key={`${profession.id}:${member.id}`}
                  className="zw-growth__row"
                  data-testid="team-growth-row"
                  data-member-id={member.id}
                  data-profession-id={profession.id}
                >
                  <span className="zw-avatar" aria-hidden="true">
                    {member.avatar}
                  </span>
                  <span className="zw-growth__text">
                    <span className="zw-growth__head">
                      <span className="zw-growth__name">{member.name}</span>
                      {k !== undefined ? (
                        <span className="zw-growth__figure" data-testid="team-growth-figure">
                          +{k}
                        </span>
                      ) : null}
                    </span>
                    <span className="zw-growth__profession">
                      {profession.label[locale] || profession.label.en}
                    </span>
                    {teammate?.lastGrowth ? (
                      <span className="zw-growth__note">
                        ✦ {bilingualText(teammate.lastGrowth, locale)}
                      </span>
                    ) : (
                      <span className="zw-growth__note">
                        <em>{t('Still learning…', '还在学…')}</em>
                      </span>
                    )}
                  </span>
                </li>
              );
            }),
          )}
        </ul>
      </div>
    </div>
  );
}
