// Training a teammate from a message: the teammate's private record inside the chat memory
// (`preferredStyle.agentTraining[agent key]`), and the texts that report it.
import type { Locale, SessionMemory, SessionMemoryChanges } from '../core';
import { asList, cleanTextList, isObject, localText } from '../core';

export type TrainingAction = 'remember' | 'correct' | 'forget';

export interface TrainingEvent {
  action: TrainingAction;
  messageId: string;
  messageText: string;
  agentKey: string;
  agentName: string;
  /** The teammate's id when known (the direct teammate's id, else the sender label). */
  agentId: string | null;
  /** ISO time of the write. */
  now: string;
}

/** The lists of a training record, in the order they are written. */
export const TRAINING_LISTS = [
  'confirmedFacts',
  'openQuestions',
  'correctionNotes',
  'forgottenMessageIds',
  'suppressedTexts',
  'sourceMessageIds',
] as const;
type TrainingList = (typeof TRAINING_LISTS)[number];

const QUOTE_LIMIT = 240;

/** The message as quoted in a record: trimmed, and cut at 240 characters with "...". */
export function trainingQuote(text: string): string {
  const trimmed = text.trim();
  const chars = Array.from(trimmed);
  if (chars.length <= QUOTE_LIMIT) return trimmed;
  return `${chars.slice(0, QUOTE_LIMIT).join('').trimEnd()}...`;
}

/** Appends a value unless it is blank or the list already holds it, ignoring case. */
export function addDistinct(list: readonly string[], value: string): string[] {
  const item = value.trim();
  if (item === '') return [...list];
  const lower = item.toLowerCase();
  if (list.some((existing) => existing.toLowerCase() === lower)) return [...list];
  return [...list, item];
}

// The event lines stay Chinese in both locales: the team reads them, not the user.
const EVENT_LINES: Record<TrainingAction, string> = {
  remember: '需要把这条内容作为专属偏好、边界或判断依据。',
  correct: '收到一条纠正信号，后续回答要避免复用这条旧判断。',
  forget: '收到一条遗忘信号，后续不要再把这条内容当作依据。',
};

function recordOf(value: unknown): Record<string, unknown> {
  return isObject(value) ? value : {};
}

function nonEmptyText(value: unknown): string {
  return typeof value === 'string' ? value.trim() : '';
}

/** The chat's `preferredStyle` with the event written into the teammate's training record. */
export function mergeTrainingStyle(
  preferredStyle: unknown,
  event: TrainingEvent,
): Record<string, unknown> {
  const style = { ...recordOf(preferredStyle) };
  const training = { ...recordOf(style.agentTraining) };
  const entry = recordOf(training[event.agentKey]);

  const lists = Object.fromEntries(
    TRAINING_LISTS.map((name) => [name, cleanTextList(entry[name])]),
  ) as Record<TrainingList, string[]>;
  const add = (name: TrainingList, value: string) => {
    lists[name] = addDistinct(lists[name], value);
  };
  const quote = trainingQuote(event.messageText);
  switch (event.action) {
    case 'remember':
      add('confirmedFacts', `用户要求长期记住：${quote}`);
      break;
    case 'correct':
      add('correctionNotes', `用户纠正了这条旧判断：${quote}`);
      add('openQuestions', `后续回复前先确认这条旧判断是否仍然成立：${quote}`);
      break;
    case 'forget':
      add('forgottenMessageIds', event.messageId);
      add('suppressedTexts', quote);
      break;
  }
  add('sourceMessageIds', event.messageId);

  const line = `${event.agentName} ${EVENT_LINES[event.action]}`;
  const before = nonEmptyText(entry.summaryText);
  const oldAgentId = nonEmptyText(entry.agentId);
  training[event.agentKey] = {
    ...entry,
    agentId: event.agentId || oldAgentId || null,
    agentName: event.agentName,
    updatedAt: event.now,
    summaryText: before === '' ? line : `${before}\n${line}`,
    ...lists,
  };
  style.agentTraining = training;
  return style;
}

/** The whole memory write of a training event, built from the memory as read. */
export function trainingMemoryChanges(
  memory: SessionMemory,
  event: TrainingEvent,
  locale: Locale,
): Required<SessionMemoryChanges> {
  const summary = nonEmptyText(memory.summaryText);
  return {
    summaryText:
      summary ||
      localText(
        `${event.agentName} has a dedicated memory.`,
        `${event.agentName} 有一条专属记忆。`,
        locale,
      ),
    confirmedFacts: asList(memory.confirmedFacts),
    openQuestions: asList(memory.openQuestions),
    preferredStyle: mergeTrainingStyle(memory.preferredStyle, event),
  };
}

export interface TrainingTexts {
  /** Title and text of the receipt posted into the chat. */
  title: string;
  text: string;
  toast: string;
}

export function trainingTexts(action: TrainingAction, name: string, locale: Locale): TrainingTexts {
  const t = (en: string, zh: string) => localText(en, zh, locale);
  switch (action) {
    case 'remember':
      return {
        title: t(`${name} remembered this`, `${name} 已记住这条`),
        text: t(
          `This was saved only to ${name}'s private training record.`,
          `这条只写入 ${name} 的专属训练记录，不会污染群聊或其它 AI。`,
        ),
        toast: t(`Saved to ${name}'s private memory`, `已写入 ${name} 的专属记忆`),
      };
    case 'correct':
      return {
        title: t(`${name} received a correction`, `${name} 已收到纠正`),
        text: t(
          `The correction was written only to ${name}'s training record, so future replies avoid that old judgment.`,
          `这条纠正只写入 ${name} 的训练记录，后续回答会避开这条旧判断。`,
        ),
        toast: t(`Correction saved for ${name}`, `已纠正 ${name} 的训练记录`),
      };
    case 'forget':
      return {
        title: t(`${name} received a forget signal`, `${name} 已收到遗忘信号`),
        text: t(
          `The forget signal was written only to ${name}'s training record, so it will not be used as basis later.`,
          `这条遗忘信号只写入 ${name} 的训练记录，后续不会再把它当依据。`,
        ),
        toast: t(`${name} will forget this as basis`, `${name} 后续不会再把它当依据`),
      };
  }
}
