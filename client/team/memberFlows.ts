// What the member page's buttons do: train through the composer, open a one-to-one chat, add the
// AI to the current group, and save its growth profile and skill contract into the chat memory.
import {
  cacheFamily,
  cacheKeys,
  localText,
  paths,
  type CurrentSelection,
  type DrawerKey,
  type Locale,
  type SessionAgent,
} from '../core';
import type { ToastCalls } from '../ui';
import type { TeamApi } from './api';
import {
  buildGrowthProfile,
  buildSkillContract,
  contractReceipt,
  contractSummaryFallback,
  growthReceipt,
  growthSummaryFallback,
  memoryWithEntry,
  type GrowthDraft,
} from './growthProfile';
import type { MemberProfile, SkillPackage } from './memberProfile';

export interface MemberFlowDeps {
  url: string;
  locale: Locale;
  sessionId: string | null;
  projectId: string | null;
  profile: MemberProfile;
  teammate?: SessionAgent;
  packages: readonly SkillPackage[];
  api: Pick<
    TeamApi,
    'openDirectSession' | 'addSessionAgent' | 'updateSessionMemory' | 'postSessionToolResult'
  >;
  setCurrent(selection: CurrentSelection): void;
  setOpenDrawer(key: DrawerKey | null): void;
  invalidate(key: readonly unknown[]): void;
  prefill(text: string): void;
  navigate(path: string): void;
  toast: ToastCalls;
  errorText(error: unknown): string;
  now?: () => string;
}

export function memberFlows(d: MemberFlowDeps) {
  const t = (en: string, zh: string) => localText(en, zh, d.locale);
  const { profile } = d;
  const name = profile.name;
  const now = d.now ?? (() => new Date().toISOString());

  function chatOrError(): string | null {
    if (!d.sessionId) d.toast.error(t('Open a chat first', '请先打开会话'));
    return d.sessionId;
  }

  /** Runs a save; `false` when it failed (the toast has told the user). */
  async function save(
    work: (chat: string) => Promise<void>,
    failure: (error: string) => string,
  ): Promise<boolean> {
    const chat = chatOrError();
    if (!chat) return false;
    try {
      await work(chat);
      return true;
    } catch (error) {
      d.toast.error(failure(d.errorText(error)));
      return false;
    }
  }

  return {
    train() {
      if (!chatOrError()) return;
      d.prefill(
        t(
          `Train ${name}: remember my preferences, boundaries, and delivery standards for future work.`,
          `训练 ${name}：记住我的偏好、边界和交付标准，后续工作优先使用。`,
        ),
      );
      d.setOpenDrawer('memory');
    },

    async directChat(): Promise<void> {
      try {
        const chat = await d.api.openDirectSession(d.url, {
          projectId: d.projectId,
          memberId: profile.id,
          name,
          roleTitle: profile.role,
          responsibility: profile.responsibility ?? '',
        });
        d.setCurrent({
          projectId: chat.session.projectId,
          sessionId: chat.session.id,
          memberId: chat.session.memberId || profile.id,
        });
        d.invalidate(cacheFamily('workspace-home'));
        d.navigate(paths.chats());
        d.toast.success(t(`Opened chat with ${name}`, `已打开和 ${name} 的单聊`));
      } catch (error) {
        const e = d.errorText(error);
        d.toast.error(t(`Could not open direct chat: ${e}`, `打开单聊失败: ${e}`));
      }
    },

    async addToGroup(): Promise<void> {
      const chat = d.sessionId;
      if (!chat) {
        d.toast.error(t('Open a group chat first', '请先打开一个群聊'));
        return;
      }
      try {
        await d.api.addSessionAgent(d.url, chat, {
          name,
          roleTitle: profile.role,
          baseAgentId: profile.id,
          responsibility: profile.responsibility ?? '',
        });
        d.invalidate(cacheKeys.chatAgentsBare(chat));
        d.invalidate(cacheKeys.chatAgents(d.url, chat));
        d.invalidate(cacheFamily('agent-library-summary'));
        d.toast.success(t('Added to current group', '已加入当前群'));
      } catch (error) {
        const e = d.errorText(error);
        d.toast.error(t(`Add failed: ${e}`, `加入失败: ${e}`));
      }
    },

    saveGrowthProfile(draft: GrowthDraft): Promise<boolean> {
      return save(
        async (chat) => {
          const entry = buildGrowthProfile(draft, profile, d.locale, now());
          // Built from the memory as read at write time, so a training entry written meanwhile stays.
          await d.api.updateSessionMemory(d.url, chat, (memory) =>
            memoryWithEntry(
              memory,
              'agentGrowthProfiles',
              profile.id,
              entry,
              growthSummaryFallback(name, d.locale),
            ),
          );
          await d.api
            .postSessionToolResult(d.url, chat, growthReceipt(profile, d.teammate, d.locale))
            .catch(() => undefined);
          d.invalidate(cacheKeys.chatMemory(d.url, chat));
          d.invalidate(cacheKeys.chatAgentsBare(chat));
          d.invalidate(cacheKeys.chatDetail(d.url, chat));
          d.toast.success(t('Growth profile saved', '养成配置已保存'));
        },
        (e) => t(`Could not save growth profile: ${e}`, `保存养成配置失败: ${e}`),
      );
    },

    saveSkillContract(noteText: string): Promise<boolean> {
      const note = noteText.trim();
      if (note === '') return Promise.resolve(false);
      return save(
        async (chat) => {
          const entry = buildSkillContract(note, profile, d.packages, now());
          await d.api.updateSessionMemory(d.url, chat, (memory) =>
            memoryWithEntry(
              memory,
              'agentSkillContracts',
              profile.id,
              entry,
              contractSummaryFallback(name, d.locale),
            ),
          );
          await d.api
            .postSessionToolResult(
              d.url,
              chat,
              contractReceipt(profile, d.teammate, d.packages, note, d.locale),
            )
            .catch(() => undefined);
          d.invalidate(cacheKeys.chatMemory(d.url, chat));
          d.invalidate(cacheKeys.chatDetail(d.url, chat));
          d.invalidate(cacheKeys.chatTasks(d.url, chat));
          d.toast.success(t('Skill contract tuned', '技能契约已调教'));
        },
        (e) => t(`Could not tune skill contract: ${e}`, `技能契约调教失败: ${e}`),
      );
    },
  };
}

export type MemberFlows = ReturnType<typeof memberFlows>;
