// What each entry of the message menu does. A returned promise means the menu may close
// (guard toasts included); a rejected one means the action failed and the menu stays open.
import type { ChatMessage, Locale, SessionMemory, SessionMemoryChanges } from '../core';
import { cacheFamily, cacheKeys, localText } from '../core';
import {
  cardTaskId,
  isDirectChat,
  SOURCE_ACTIONS,
  trainingAgent,
  trainingAgentId,
  type MenuContext,
  type MenuEntryId,
  type SourceActionId,
} from './messageMenuRules';
import { trainingMemoryChanges, trainingTexts, type TrainingAction } from './trainingRules';

export interface MenuState {
  backendUrl: string;
  currentProjectId: string | null;
  currentSessionId: string | null;
  locale: Locale;
}

export interface MenuActionDeps {
  api: {
    messageAction(
      url: string,
      messageId: string,
      action: string,
      context: object,
    ): Promise<unknown>;
    sourceAction(url: string, sourceId: string, action: string, context: object): Promise<unknown>;
    updateSessionMemory(
      url: string,
      sessionId: string,
      change: (memory: SessionMemory) => SessionMemoryChanges,
    ): Promise<unknown>;
    postSessionToolResult(
      url: string,
      sessionId: string,
      result: Record<string, unknown>,
    ): Promise<unknown>;
  };
  state(): MenuState;
  toast: { info(text: string): void; success(text: string): void; error(text: string): void };
  invalidate(keys: readonly (readonly unknown[])[]): void;
  copyText(text: string): Promise<void>;
  reply(message: ChatMessage): void;
  openTaskAudit(taskId: string): void;
  now(): string;
}

/** The cache keys a menu action may have changed. */
export function menuActionKeys(state: MenuState): (readonly unknown[])[] {
  const keys: (readonly unknown[])[] = [];
  const chat = state.currentSessionId;
  if (chat) {
    keys.push(
      cacheKeys.chatDetail(state.backendUrl, chat),
      cacheKeys.chatTasks(state.backendUrl, chat),
      cacheKeys.chatAgents(state.backendUrl, chat),
    );
  }
  if (state.currentProjectId) keys.push(cacheFamily('native-memory-items'));
  return keys;
}

function isSourceAction(id: MenuEntryId): id is SourceActionId {
  return (SOURCE_ACTIONS as readonly string[]).includes(id);
}

/** Writes the event into the teammate's private record in the chat memory, then posts a receipt. */
async function train(action: TrainingAction, ctx: MenuContext, deps: MenuActionDeps) {
  const state = deps.state();
  const t = (en: string, zh: string) => localText(en, zh, state.locale);
  const chat = state.currentSessionId;
  const text = ctx.message.text;
  if (!chat || text.trim() === '') {
    deps.toast.info(t('This needs a live session', '这条操作需要当前会话'));
    return;
  }
  const agent = trainingAgent(ctx, state.locale);
  const event = {
    action,
    messageId: ctx.message.id,
    messageText: text,
    agentKey: agent.key,
    agentName: agent.name,
    agentId: trainingAgentId(ctx),
    now: deps.now(),
  };
  // Read, merge and write in one conditional step: a concurrent writer's change survives.
  await deps.api.updateSessionMemory(state.backendUrl, chat, (memory) =>
    trainingMemoryChanges(memory, event, state.locale),
  );
  const texts = trainingTexts(action, agent.name, state.locale);
  const receipt: Record<string, unknown> = {
    title: texts.title,
    text: texts.text,
    workPackageKind: 'memory_training',
    targetAgentName: agent.name,
    chatScope: ctx.chatScope,
    toolName: 'zarnu-agent-memory-domain',
    source: 'zarnu-agent-memory-domain',
    status: 'SUCCESS',
  };
  const sessionAgentId = trainingAgentId(ctx);
  if (sessionAgentId) receipt.sessionAgentId = sessionAgentId;
  // The record is written; a lost receipt only means the chat does not show it.
  await deps.api.postSessionToolResult(state.backendUrl, chat, receipt).catch(() => undefined);
  deps.invalidate(menuActionKeys(state));
  deps.toast.success(texts.toast);
}

export async function runMenuAction(
  id: MenuEntryId,
  ctx: MenuContext,
  deps: MenuActionDeps,
): Promise<void> {
  const state = deps.state();
  const t = (en: string, zh: string) => localText(en, zh, state.locale);
  const { message } = ctx;
  const chat = state.currentSessionId;
  const done = () => deps.invalidate(menuActionKeys(state));
  const task = async (action: string, extra: object, toast: () => void) => {
    await deps.api.messageAction(state.backendUrl, message.id, action, {
      sessionId: chat,
      text: message.text,
      ...extra,
    });
    done();
    toast();
  };

  if (isSourceAction(id)) {
    const card = message.card;
    if (card?.type !== 'SOURCE') return;
    await deps.api.sourceAction(state.backendUrl, card.sourceId, id, {
      sessionId: chat ?? undefined,
      projectId: state.currentProjectId ?? undefined,
      title: card.sourceTitle,
      url: card.sourceUrl,
    });
    done();
    deps.toast.info(t(`${id} requested`, `已请求 ${id}`));
    return;
  }

  switch (id) {
    case 'reply':
      deps.reply(message);
      return;
    case 'forward':
      deps.toast.info(t('Pick a chat to forward to (coming)', '选一个会话转发(待开放)'));
      return;
    case 'copy':
      try {
        await deps.copyText(message.text);
        deps.toast.success(t('Copied', '已复制'));
      } catch {
        deps.toast.error(t('Copy failed', '复制失败'));
      }
      return;
    case 'remember': {
      const direct = ctx.directAgentId || ctx.directAgentName;
      if (isDirectChat(ctx) && chat && direct && message.text.trim() !== '') {
        await train('remember', ctx, deps);
        return;
      }
      if (!state.currentProjectId) {
        deps.toast.error(t('Open a project chat first', '请先打开一个项目会话'));
        return;
      }
      await deps.api.messageAction(state.backendUrl, message.id, 'write-memory', {
        projectId: state.currentProjectId,
        sessionId: chat ?? undefined,
        agentId: message.agentId,
        agentName: ctx.directAgentName ?? undefined,
        text: message.text,
        scope: 'PROJECT',
      });
      done();
      deps.toast.success(t('Saved as memory', '已存入记忆'));
      return;
    }
    case 'correct':
    case 'forget':
      await train(id, ctx, deps);
      return;
    case 'plan':
      if (!chat) {
        deps.toast.error(t('Open a chat first', '请先打开会话'));
        return;
      }
      await task('advance', { intent: 'turn_into_plan' }, () =>
        deps.toast.success(t('Turning this into a plan…', '正在整理成计划…')),
      );
      return;
    case 'confirm':
      if (!chat) {
        deps.toast.error(t('Open a chat first', '请先打开会话'));
        return;
      }
      await task('handle-block', { intent: 'needs_confirmation' }, () =>
        deps.toast.success(t('Flagged for your confirmation', '已标记为待确认')),
      );
      return;
    case 'continue':
      if (!chat || message.text.trim() === '') {
        deps.toast.info(t('This needs a live session', '这条操作需要当前会话'));
        return;
      }
      await task('continue-training', {}, () => deps.toast.info(t('Continuing…', '继续中…')));
      return;
    case 'replay': {
      const taskId = cardTaskId(message);
      if (taskId) deps.openTaskAudit(taskId);
      return;
    }
    case 'sep_source':
      return;
  }
}
