import { bilingualText, localText, type Locale, type SessionAgent } from '../core';
import { teamMarkers, type TeamFlows } from './teamFlows';
import {
  catalogRole,
  catalogSummary,
  categoryLabel,
  inGroup,
  pageCatalog,
  pairText,
  type CatalogGroup,
  type ExistingAi,
  type IdentitySets,
} from './teamRules';
import { Chip, TeamRow } from './TeamRow';

type ListName = 'group' | 'existing' | 'catalog';

interface Props {
  locale: Locale;
  /** Every teammate of the target group (the Remove rule counts them all). */
  agents: readonly SessionAgent[];
  lists: { group: SessionAgent[]; existing: ExistingAi[]; catalog: CatalogGroup[] };
  pages: Record<ListName, number>;
  onMore(list: ListName): void;
  sets: IdentitySets;
  busy: string | null;
  flows: TeamFlows;
  onRemove(agent: SessionAgent): void;
}

/** The three lists of the team page: this chat's teammates, existing AI, the catalogue. */
export function TeamSections(props: Props) {
  const { locale, lists, pages, busy, flows } = props;
  const t = (en: string, zh: string) => localText(en, zh, locale);
  const aiTeammate = t('AI teammate', 'AI 队友');
  const group = lists.group.slice(0, pages.group);
  const existing = lists.existing.slice(0, pages.existing);
  const catalog = pageCatalog(lists.catalog, pages.catalog);

  const more = (list: ListName, remaining: number, testId: string) =>
    remaining > 0 ? (
      <button
        type="button"
        className="zt-more"
        data-testid={testId}
        onClick={() => props.onMore(list)}
      >
        {t(`Show more · ${remaining} remaining`, `继续显示 · 还剩 ${remaining} 位`)}
      </button>
    ) : null;

  return (
    <>
      {lists.group.length > 0 ? (
        <section className="zt-section" aria-labelledby="zt-section-group">
          <h2 className="zt-section__title" id="zt-section-group">
            {t('Members in this chat', '当前群成员')}
          </h2>
          <ul className="zt-rows">
            {group.map((agent) => (
              <TeamRow
                key={agent.agentId}
                testId="native-current-agent"
                data={{
                  'agent-id': agent.agentId,
                  name: agent.name,
                  'source-agent-id': agent.sourceAgentId,
                  'session-id': agent.sessionId,
                }}
                avatarText={agent.avatar || agent.name}
                active={agent.state !== 'idle'}
                name={agent.name}
                role={bilingualText(agent.lastGrowth, locale) || aiTeammate}
                summary={
                  agent.lastGrowth ? `✦ ${bilingualText(agent.lastGrowth, locale)}` : undefined
                }
                task={
                  agent.currentTaskTitle ? bilingualText(agent.currentTaskTitle, locale) : undefined
                }
                profile={{
                  testId: 'native-team-board-profile',
                  title: t(`Open ${agent.name}'s profile`, `打开 ${agent.name} 的详情`),
                  onOpen: () => flows.groupProfile(agent),
                }}
              >
                <button
                  type="button"
                  className="zt-action"
                  data-testid="native-team-board-dm"
                  disabled={busy === teamMarkers.groupDm(agent)}
                  onClick={() => void flows.groupDm(agent)}
                >
                  {t('DM', '单聊')}
                </button>
                <button
                  type="button"
                  className="zt-action zt-action--brand"
                  data-testid="native-team-board-task"
                  onClick={() => flows.groupTask(agent)}
                >
                  {t('Task', '交办')}
                </button>
                <button
                  type="button"
                  className="zt-action zt-action--danger"
                  data-testid="native-team-board-remove"
                  disabled={props.agents.length <= 1}
                  onClick={() => props.onRemove(agent)}
                >
                  {t('Remove', '移出')}
                </button>
              </TeamRow>
            ))}
          </ul>
          {more('group', lists.group.length - group.length, 'native-team-board-load-more')}
        </section>
      ) : null}

      {lists.existing.length > 0 ? (
        <section className="zt-section" aria-labelledby="zt-section-existing">
          <h2 className="zt-section__title" id="zt-section-existing">
            {t(`Existing AI · ${lists.existing.length}`, `已有 AI · ${lists.existing.length}`)}
          </h2>
          <ul className="zt-rows">
            {existing.map((member) => (
              <TeamRow
                key={member.id || member.key}
                testId="native-workspace-member"
                data={{ id: member.id, name: member.name, key: member.key }}
                avatarText={member.name}
                name={member.name}
                role={member.role || aiTeammate}
                summary={t('From another workspace group', '来自已有群聊，可复用到当前群')}
              >
                <button
                  type="button"
                  className="zt-action zt-action--brand"
                  data-testid="native-workspace-member-add"
                  disabled={busy === teamMarkers.memberAdd(member)}
                  onClick={() => void flows.memberAdd(member)}
                >
                  {t('Add', '加群')}
                </button>
                <button
                  type="button"
                  className="zt-action"
                  data-testid="native-workspace-member-dm"
                  disabled={busy === teamMarkers.memberDm(member)}
                  onClick={() => void flows.memberDm(member)}
                >
                  {t('DM', '单聊')}
                </button>
                <button
                  type="button"
                  className="zt-action"
                  data-testid="native-workspace-member-task"
                  disabled={busy === teamMarkers.memberTask(member)}
                  onClick={() => void flows.memberTask(member)}
                >
                  {t('Task', '交办')}
                </button>
              </TeamRow>
            ))}
          </ul>
          {more('existing', lists.existing.length - existing.length, 'native-team-load-more')}
        </section>
      ) : null}

      {catalog.groups.map((g, index) => {
        const headingId = `zt-section-catalog-${index}`;
        return (
          <section
            key={g.category}
            className="zt-section"
            aria-labelledby={headingId}
            data-category={g.category}
          >
            <h2 className="zt-section__title" id={headingId}>
              {pairText(categoryLabel(g.category), locale)}
            </h2>
            <ul className="zt-rows">
              {g.entries.map((entry) => {
                const joined = inGroup(entry, props.sets, props.agents);
                return (
                  <TeamRow
                    key={entry.id}
                    testId="native-catalog-agent"
                    data={{ id: entry.id, 'agent-name': entry.agentName }}
                    avatarText={entry.agentName}
                    name={entry.agentName}
                    role={catalogRole(entry, locale)}
                    summary={bilingualText(catalogSummary(entry, locale), locale)}
                    chips={
                      <>
                        {joined ? <Chip tone="brand">{t('In chat', '已在群里')}</Chip> : null}
                        {entry.humanReviewRequired ? (
                          <Chip tone="warn">{t('Review', '需确认')}</Chip>
                        ) : null}
                      </>
                    }
                  >
                    <button
                      type="button"
                      className="zt-action zt-action--brand"
                      data-testid="native-catalog-agent-add"
                      disabled={joined || busy === teamMarkers.catalogAdd(entry)}
                      onClick={() => void flows.catalogAdd(entry)}
                    >
                      {joined ? t('In chat', '已在群') : t('Add', '加群')}
                    </button>
                    <button
                      type="button"
                      className="zt-action"
                      data-testid="native-catalog-agent-dm"
                      disabled={busy === teamMarkers.catalogDm(entry)}
                      onClick={() => void flows.catalogDm(entry)}
                    >
                      {t('DM', '单聊')}
                    </button>
                    <button
                      type="button"
                      className="zt-action"
                      data-testid="native-catalog-agent-task"
                      disabled={busy === teamMarkers.catalogTask(entry)}
                      onClick={() => void flows.catalogTask(entry)}
                    >
                      {t('Task', '交办')}
                    </button>
                  </TeamRow>
                );
              })}
            </ul>
          </section>
        );
      })}
      {more('catalog', catalog.remaining, 'native-team-catalog-load-more')}
    </>
  );
}
