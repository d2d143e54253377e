// What the team page's buttons do: add an AI to the target group, open a one-to-one chat, hand
// a task through a prefilled mention, remove a teammate. Each write marks its button busy and
// reports the outcome in a toast.
import {
  bilingualText,
  localText,
  paths,
  type ChatSession,
  type CurrentSelection,
  type DirectSessionInput,
  type Locale,
  type NewSessionAgent,
  type SessionAgent,
} from '../core';
import type { ToastCalls } from '../ui';
import type { TeamApi } from './api';
import {
  catalogRole,
  catalogSummary,
  teammateMemberId,
  type CatalogEntry,
  type ExistingAi,
} from './teamRules';

export interface TeamFlowDeps {
  url: string;
  locale: Locale;
  /** The group chat the page acts on, or null when the workspace has none. */
  target: ChatSession | null;
  /** The target group's project, else the current project. */
  targetProjectId: string | null;
  api: Pick<TeamApi, 'addSessionAgent' | 'openDirectSession' | 'updateSessionAgent'>;
  setCurrent(selection: CurrentSelection): void;
  refresh(chatId: string | null, projectId: string | null): void;
  prefill(text: string): void;
  navigate(path: string): void;
  toast: ToastCalls;
  errorText(error: unknown): string;
  setBusy(marker: string | null): void;
}

/** Busy markers, "{action}:{id}": a button is disabled while the marker names it. */
export const teamMarkers = {
  groupDm: (a: SessionAgent) => `dm:${teammateMemberId(a)}`,
  remove: (a: SessionAgent) => `remove:${a.agentId}`,
  memberAdd: (m: ExistingAi) => `member-add:${m.id}`,
  memberDm: (m: ExistingAi) => `member-dm:${m.id}`,
  memberTask: (m: ExistingAi) => `member-task:${m.id}`,
  catalogAdd: (e: CatalogEntry) => `add:${e.id}`,
  catalogDm: (e: CatalogEntry) => `dm:${e.id}`,
  catalogTask: (e: CatalogEntry) => `task:${e.id}`,
};

export function teamFlows(d: TeamFlowDeps) {
  const t = (en: string, zh: string) => localText(en, zh, d.locale);
  const aiTeammate = t('AI teammate', 'AI 队友');

  function groupOrHint(): ChatSession | null {
    if (!d.target) d.toast.info(t('Pick a group first', '请先选中一个群聊'));
    return d.target;
  }

  async function whileBusy(
    marker: string,
    work: () => Promise<void>,
    failure: (error: string) => string,
  ): Promise<boolean> {
    d.setBusy(marker);
    try {
      await work();
      return true;
    } catch (error) {
      d.toast.error(failure(d.errorText(error)));
      return false;
    } finally {
      d.setBusy(null);
    }
  }

  function mentionInChat(group: ChatSession, name: string): void {
    d.prefill(`@${name} `);
    d.setCurrent({ projectId: group.projectId, sessionId: group.id, memberId: null });
    d.navigate(paths.chats());
    d.toast.info(t(`Message ${name} in chat`, `已在输入框指定 ${name}`));
  }

  function directChat(marker: string, input: DirectSessionInput, memberId: string) {
    return whileBusy(
      marker,
      async () => {
        const chat = await d.api.openDirectSession(d.url, input);
        const { id, projectId } = chat.session;
        d.setCurrent({ projectId, sessionId: id, memberId });
        d.refresh(id, projectId);
        d.navigate(paths.chats());
        d.toast.success(t(`Opened chat with ${input.name}`, `已打开和 ${input.name} 的单聊`));
      },
      (e) => t(`Could not open direct chat: ${e}`, `单聊打开失败: ${e}`),
    );
  }

  /** Joins the AI to the target group, then either confirms it or hands it a task. */
  function joinGroup(marker: string, agent: NewSessionAgent, then: 'confirm' | 'mention') {
    const group = groupOrHint();
    if (!group) return Promise.resolve(false);
    return whileBusy(
      marker,
      async () => {
        await d.api.addSessionAgent(d.url, group.id, agent);
        d.refresh(group.id, group.projectId);
        if (then === 'mention') mentionInChat(group, agent.name);
        else d.toast.success(t(`${agent.name} joined this chat`, `${agent.name} 已加入当前会话`));
      },
      (e) =>
        then === 'mention'
          ? t(`Could not prepare task routing: ${e}`, `准备派工失败: ${e}`)
          : t(`Could not add AI: ${e}`, `加入 AI 失败: ${e}`),
    );
  }

  const memberAgent = (m: ExistingAi): NewSessionAgent => ({
    name: m.name,
    roleTitle: m.role || aiTeammate,
    baseAgentId: m.key,
    responsibility:
      m.role ||
      t(
        `${m.name} joins this group from the existing workspace AI library.`,
        `${m.name} 从已有团队加入当前群聊。`,
      ),
  });

  const catalogAgent = (e: CatalogEntry): NewSessionAgent => ({
    name: e.agentName,
    roleTitle: catalogRole(e, d.locale),
    baseAgentId: e.id,
    responsibility: catalogSummary(e, d.locale),
    skillPackageIds: e.recommendedSkillPackageIds,
  });

  return {
    groupProfile(agent: SessionAgent) {
      const memberId = teammateMemberId(agent);
      if (d.target) {
        d.setCurrent({ projectId: d.target.projectId, sessionId: d.target.id, memberId });
      }
      d.navigate(paths.member(memberId));
    },
    groupDm(agent: SessionAgent) {
      const role = bilingualText(agent.lastGrowth, d.locale) || aiTeammate;
      return directChat(
        teamMarkers.groupDm(agent),
        {
          projectId: d.targetProjectId,
          memberId: teammateMemberId(agent),
          name: agent.name,
          roleTitle: role,
          responsibility: agent.lastGrowth ?? '',
        },
        teammateMemberId(agent),
      );
    },
    groupTask(agent: SessionAgent) {
      const group = groupOrHint();
      if (group) mentionInChat(group, agent.name);
    },
    remove(agent: SessionAgent, close: () => void) {
      return whileBusy(
        teamMarkers.remove(agent),
        async () => {
          await d.api.updateSessionAgent(d.url, agent.agentId, { status: 'ARCHIVED' });
          d.refresh(d.target?.id ?? agent.sessionId ?? null, d.target?.projectId ?? null);
          close();
          d.toast.success(
            t(`${agent.name} removed from this chat`, `${agent.name} 已移出当前会话`),
          );
        },
        (e) => t(`Could not remove AI: ${e}`, `移出 AI 失败: ${e}`),
      );
    },
    memberAdd: (m: ExistingAi) => joinGroup(teamMarkers.memberAdd(m), memberAgent(m), 'confirm'),
    memberDm(m: ExistingAi) {
      return directChat(
        teamMarkers.memberDm(m),
        {
          projectId: m.projectId || d.targetProjectId,
          memberId: m.key,
          name: m.name,
          roleTitle: m.role,
          responsibility: m.role,
        },
        m.key,
      );
    },
    memberTask: (m: ExistingAi) => joinGroup(teamMarkers.memberTask(m), memberAgent(m), 'mention'),
    catalogAdd: (e: CatalogEntry) =>
      joinGroup(teamMarkers.catalogAdd(e), catalogAgent(e), 'confirm'),
    catalogDm(e: CatalogEntry) {
      const agent = catalogAgent(e);
      return directChat(
        teamMarkers.catalogDm(e),
        {
          projectId: d.targetProjectId,
          memberId: e.id,
          name: agent.name,
          roleTitle: agent.roleTitle,
          responsibility: agent.responsibility,
          skillPackageIds: e.recommendedSkillPackageIds,
        },
        e.id,
      );
    },
    // Joins even when the entry is already in the group: the server hands back the teammate it has.
    catalogTask: (e: CatalogEntry) =>
      joinGroup(teamMarkers.catalogTask(e), catalogAgent(e), 'mention'),
  };
}

export type TeamFlows = ReturnType<typeof teamFlows>;
