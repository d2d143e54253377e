// Rules of the message menu: which entries a message gets, who a training event is about, and
// where the menu stands in the window.
import type { ChatMessage, Locale } from '../core';
import { localText } from '../core';

/** What the conversation view knows about the chat a message belongs to. */
export interface MenuContext {
  message: ChatMessage;
  /** The chat's kind: "DIRECT" or "GROUP". */
  chatScope: string;
  /** In a direct chat: the teammate's id and name. */
  directAgentId?: string | null;
  directAgentName?: string | null;
}

export const SOURCE_ACTIONS = [
  'summarize',
  'compare',
  'extract',
  'translate',
  'critique',
  'cite',
  'save',
] as const;
export type SourceActionId = (typeof SOURCE_ACTIONS)[number];

export type MenuEntryId =
  | 'reply'
  | 'forward'
  | 'copy'
  | 'remember'
  | 'correct'
  | 'forget'
  | 'plan'
  | 'confirm'
  | 'continue'
  | 'replay'
  | 'sep_source'
  | SourceActionId;

export interface MenuEntry {
  id: MenuEntryId;
  icon: string;
  label: string;
  /** Drawn in the danger colour. */
  danger?: boolean;
  /** A small caption between groups, not a button. */
  caption?: boolean;
}

function filled(value: string | null | undefined): string {
  return typeof value === 'string' && value.trim() !== '' ? value : '';
}

export function thisAi(locale: Locale): string {
  return localText('this AI', '这个 AI', locale);
}

export function isDirectChat(ctx: MenuContext): boolean {
  return ctx.chatScope === 'DIRECT';
}

/** The key under which a teammate's training is kept, and the name it is shown by. */
export function trainingAgent(ctx: MenuContext, locale: Locale): { key: string; name: string } {
  const sender = filled(ctx.message.agentId);
  const directId = filled(ctx.directAgentId);
  const directName = filled(ctx.directAgentName);
  return {
    key: directId || sender || directName || 'current-ai',
    name: directName || sender || thisAi(locale),
  };
}

/** The teammate id a training event records: the direct teammate's, else the sender label. */
export function trainingAgentId(ctx: MenuContext): string | null {
  return filled(ctx.directAgentId) || filled(ctx.message.agentId) || null;
}

/** Correct and forget are offered only for messages that can be traced to a teammate. */
export function canTrain(ctx: MenuContext, hasChat: boolean): boolean {
  if (!hasChat || ctx.message.text.trim() === '') return false;
  return (
    filled(ctx.directAgentId) !== '' ||
    filled(ctx.directAgentName) !== '' ||
    filled(ctx.message.agentId) !== '' ||
    ctx.message.role !== 'user'
  );
}

/** The task a message's card points at, when it points at one. */
export function cardTaskId(message: ChatMessage): string {
  const card = message.card;
  if (!card || !('taskId' in card)) return '';
  return filled(card.taskId);
}

export function menuEntries(ctx: MenuContext, hasChat: boolean, locale: Locale): MenuEntry[] {
  const t = (en: string, zh: string) => localText(en, zh, locale);
  const directName = filled(ctx.directAgentName) || thisAi(locale);
  const who = filled(ctx.directAgentName) || filled(ctx.message.agentId) || thisAi(locale);
  const entries: MenuEntry[] = [
    { id: 'reply', icon: '↩', label: t('Reply', '引用回复') },
    { id: 'forward', icon: '↗', label: t('Forward', '转发') },
    { id: 'copy', icon: '📋', label: t('Copy', '复制') },
    {
      id: 'remember',
      icon: '🧠',
      label: isDirectChat(ctx)
        ? t(`Remember for ${directName}`, `记给 ${directName}`)
        : t('Save to memory', '记住这件事'),
    },
  ];
  if (canTrain(ctx, hasChat)) {
    entries.push(
      { id: 'correct', icon: '✎', label: t(`Correct ${who}`, `纠正 ${who}`) },
      {
        id: 'forget',
        icon: '⌫',
        label: t(`Make ${who} forget this`, `让 ${who} 忘掉这个`),
        danger: true,
      },
    );
  }
  entries.push(
    { id: 'plan', icon: '📋', label: t('Turn into a plan', '整理成计划') },
    { id: 'confirm', icon: '⏸', label: t('Mark for confirm', '标记需要确认') },
    { id: 'continue', icon: '↻', label: t('Continue', '继续聊') },
  );
  if (cardTaskId(ctx.message) !== '') {
    entries.push({ id: 'replay', icon: '↻', label: t('Open task replay', '任务回看') });
  }
  if (ctx.message.card?.type === 'SOURCE') {
    entries.push(
      {
        id: 'sep_source',
        icon: '·',
        label: t('— Do more with this source —', '— 对这条资料 —'),
        caption: true,
      },
      { id: 'summarize', icon: '📝', label: t('Summarize', '帮我总结') },
      { id: 'compare', icon: '⇄', label: t('Compare to others', '跟其它对比') },
      { id: 'extract', icon: '✂', label: t('Pull out the key parts', '抽关键内容') },
      { id: 'translate', icon: '🌐', label: t('Translate', '翻译一下') },
      { id: 'critique', icon: '🔍', label: t('Critique', '点评') },
      { id: 'cite', icon: '"', label: t('Cite in chat', '引用进对话') },
      { id: 'save', icon: '⭐', label: t('Save to memory', '收藏到记忆') },
    );
  }
  return entries;
}

export const MENU_EDGE_WIDTH = 200;
export const MENU_EDGE_HEIGHT = 280;

/** The menu opens at the pointer, moved in so that it stays inside the window. */
export function menuPosition(
  x: number,
  y: number,
  viewport: { width: number; height: number },
): { left: number; top: number } {
  return {
    left: Math.max(0, Math.min(x, viewport.width - MENU_EDGE_WIDTH)),
    top: Math.max(0, Math.min(y, viewport.height - MENU_EDGE_HEIGHT)),
  };
}
