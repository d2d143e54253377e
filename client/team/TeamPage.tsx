import { useQueryClient } from '@tanstack/react-query';
import { useMemo, useRef, useState } from 'react';
import {
  bilingualText,
  errorText,
  localText,
  navigate,
  requestComposePrefill,
  useAppStore,
  type SessionAgent,
} from '../core';
import { useToast } from '../ui';
import { teamApi } from './api';
import { FallbackTeamList } from './FallbackTeamList';
import { targetGroupId } from './warmUp';
import {
  refreshTeam,
  useAgentBoard,
  useAgentCatalog,
  useLibrarySummary,
  useTeamHome,
  useWorkspaceMembers,
} from './queries';
import { RemoveTeammateDialog } from './RemoveTeammateDialog';
import { teamFlows, teamMarkers } from './teamFlows';
import {
  existingAi,
  existingMatches,
  filterCatalog,
  groupChat,
  headline,
  identitySets,
  PAGE_STEP,
  searchQuery,
  teammateMatches,
  visibleCatalog,
} from './teamRules';
import { TeamSections } from './TeamSections';
import './TeamPage.css';

const noAgents: SessionAgent[] = [];
const noItems: unknown[] = [];
const firstPages = { group: PAGE_STEP, existing: PAGE_STEP, catalog: PAGE_STEP };

/** The "AI Team" tab: assemble the AI team of a group chat from three lists and one search. */
export function TeamPage() {
  const locale = useAppStore((s) => s.locale);
  const url = useAppStore((s) => s.backendUrl);
  const currentSessionId = useAppStore((s) => s.currentSessionId);
  const currentProjectId = useAppStore((s) => s.currentProjectId);
  const setCurrent = useAppStore((s) => s.setCurrent);
  const cache = useQueryClient();
  const toast = useToast();
  const t = (en: string, zh: string) => localText(en, zh, locale);

  const [search, setSearch] = useState('');
  const [pages, setPages] = useState(firstPages);
  const [busy, setBusy] = useState<string | null>(null);
  const [removing, setRemoving] = useState<SessionAgent | null>(null);
  const searchField = useRef<HTMLInputElement>(null);

  const home = useTeamHome(url).data;
  const targetId = targetGroupId(home, {
    backendUrl: url,
    projectId: currentProjectId,
    sessionId: currentSessionId,
  });
  const target = groupChat(home?.sessions, targetId);
  const targetProjectId = target?.projectId || currentProjectId;
  const agents = useAgentBoard(url, targetId).data ?? noAgents;
  const catalogRaw = useAgentCatalog(url).data ?? noItems;
  const membersRaw = useWorkspaceMembers(url).data ?? noItems;
  const summary = useLibrarySummary(url, targetId).data;

  const query = searchQuery(search);
  const sets = useMemo(() => identitySets(agents), [agents]);
  const existing = useMemo(() => existingAi(membersRaw, sets), [membersRaw, sets]);
  const catalog = useMemo(() => visibleCatalog(catalogRaw), [catalogRaw]);
  const catalogCount = catalog.reduce((n, g) => n + g.entries.length, 0);
  const lists = useMemo(
    () => ({
      group: agents.filter((a) => teammateMatches(a, query)),
      existing: existing.filter((m) => existingMatches(m, query)),
      catalog: filterCatalog(catalog, query),
    }),
    [agents, existing, catalog, query],
  );
  const catalogMatches = lists.catalog.reduce((n, g) => n + g.entries.length, 0);
  const matches = lists.group.length + lists.existing.length + catalogMatches;
  const figures = headline(summary, existing.length, catalogCount);

  const flows = teamFlows({
    url,
    locale,
    target,
    targetProjectId,
    api: teamApi,
    setCurrent,
    refresh: (chatId, projectId) => refreshTeam(cache, url, chatId, projectId),
    prefill: requestComposePrefill,
    navigate,
    toast,
    errorText,
    setBusy,
  });

  const changeSearch = (text: string) => {
    setSearch(text);
    setPages(firstPages);
  };

  const summaryLine = query
    ? t(
        `${matches} matches · ${figures.joined} joined · ${figures.addable} addable`,
        `${matches} 个匹配 · 已加入 ${figures.joined} 位 · 可添加 ${figures.addable} 位`,
      )
    : t(
        `${figures.joined} joined · ${figures.addable} addable · ${agents.length} in this chat`,
        `已加入 ${figures.joined} 位 · 可添加 ${figures.addable} 位 · 当前群 ${agents.length} 位`,
      );

  return (
    <div className="zt-page" data-testid="native-team-tab-root">
      <div className="zt-page__inner">
        <header className="zt-header">
          <h1 className="zt-header__title">{t('AI Team', 'AI 小队')}</h1>
          <p className="zt-header__line" data-testid="native-team-summary">
            {summaryLine}
          </p>
          {figures.repeated > 0 ? (
            <p className="zt-header__line" data-testid="native-team-dedupe-state">
              {t(
                `${figures.repeated} repeated placements hidden from the headline`,
                `已折叠 ${figures.repeated} 个跨群重复实例`,
              )}
            </p>
          ) : null}
          {target ? (
            <p className="zt-header__target" data-testid="native-team-target-group">
              {t('Target group', '操作群聊')} · {bilingualText(target.name, locale)}
            </p>
          ) : null}
        </header>

        <section className="zt-intro" data-testid="native-team-module-init-state">
          <h2>{t('Module market, not a contact dump', '这里是模块市场，不是通讯录堆人')}</h2>
          <p>
            {t(
              'Add AI to the active group, open 1:1 chats, or prefill a task mention from the native client.',
              '可以在原生客户端里加 AI 入群、打开单聊，或直接预填 @ 交办。',
            )}
          </p>
        </section>

        <div className="zt-search">
          <span aria-hidden="true">⌕</span>
          <input
            ref={searchField}
            type="search"
            data-testid="native-team-library-search"
            placeholder={t('Search AI, roles, skills, teams', '搜索 AI、角色、能力、团队')}
            aria-label={t('Search AI, roles, skills, teams', '搜索 AI、角色、能力、团队')}
            value={search}
            onChange={(e) => changeSearch(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === 'Escape' && search !== '') changeSearch('');
            }}
          />
          {search !== '' ? (
            <button
              type="button"
              className="zt-search__clear"
              aria-label={t('Clear search', '清空搜索')}
              title={t('Clear search', '清空搜索')}
              onClick={() => {
                changeSearch('');
                searchField.current?.focus();
              }}
            >
              ×
            </button>
          ) : null}
        </div>

        <TeamSections
          locale={locale}
          agents={agents}
          lists={lists}
          pages={pages}
          onMore={(list) => setPages((p) => ({ ...p, [list]: p[list] + PAGE_STEP }))}
          sets={sets}
          busy={busy}
          flows={flows}
          onRemove={setRemoving}
        />

        {query !== '' && matches === 0 ? (
          <div className="zt-empty" role="status">
            <p className="zt-empty__title">{t('No AI matched', '没有找到匹配的 AI')}</p>
            <p>
              {t(
                'Try a role, skill, team name, or clear the search.',
                '可以换一个角色、能力、团队名，或清空搜索。',
              )}
            </p>
          </div>
        ) : null}

        {query === '' && catalogCount === 0 ? (
          <FallbackTeamList locale={locale} agents={agents} />
        ) : null}
      </div>

      {removing ? (
        <RemoveTeammateDialog
          locale={locale}
          name={removing.name}
          busy={busy === teamMarkers.remove(removing)}
          onCancel={() => setRemoving(null)}
          onConfirm={() => void flows.remove(removing, () => setRemoving(null))}
        />
      ) : null}
    </div>
  );
}
