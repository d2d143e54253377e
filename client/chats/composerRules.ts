// Rules of the composer: scope of attachments, the message that a send builds, dictation and voice errors.

import type { Locale } from './chatListRules';

export interface ScopedItem {
  sessionId?: string | null;
  serverId?: string | null;
}

/** Items that travel with the next message: unassigned ones, all without a chat, else the current chat's. */
export function attachmentsInScope<I extends ScopedItem>(
  items: readonly I[],
  currentSessionId: string | null,
): I[] {
  if (!currentSessionId) return [...items];
  return items.filter((item) => !item.sessionId || item.sessionId === currentSessionId);
}

/** True when a chat is current and the tray holds an item of another chat. */
export function trayHasOtherChatItems(
  items: readonly ScopedItem[],
  currentSessionId: string | null,
): boolean {
  if (!currentSessionId) return false;
  return items.some((item) => !!item.sessionId && item.sessionId !== currentSessionId);
}

export function canSend(text: string, scopedCount: number, sending: boolean): boolean {
  return !sending && (text.trim() !== '' || scopedCount > 0);
}

export function composeMessageText(text: string, quote: string | null, locale: Locale): string {
  const trimmed = text.trim();
  if (quote !== null) return `> ${quote}\n\n${trimmed}`;
  if (trimmed) return trimmed;
  return locale === 'zh' ? '请处理我刚扔的东西' : 'Handle what I just dropped.';
}

export interface Workpack {
  kind: string;
  icon: string;
  en: string;
  zh: string;
  hintEn: string;
  hintZh: string;
}

export const workpacks: readonly Workpack[] = [
  {
    kind: 'web',
    icon: '🌐',
    en: 'Web search',
    zh: '网页搜索',
    hintEn: 'Browse and extract',
    hintZh: '浏览并提取资料',
  },
  {
    kind: 'browser_qa',
    icon: '🖱',
    en: 'Browser QA',
    zh: '浏览器 QA',
    hintEn: 'Verify web flows',
    hintZh: '验证网页流程',
  },
  {
    kind: 'code',
    icon: '💻',
    en: 'Code task',
    zh: '代码任务',
    hintEn: 'Plan and patch',
    hintZh: '规划并改代码',
  },
  {
    kind: 'doc',
    icon: '📄',
    en: 'Doc or draft',
    zh: '文档/草稿',
    hintEn: 'Write deliverables',
    hintZh: '生成交付文档',
  },
  {
    kind: 'media',
    icon: '🎬',
    en: 'Media',
    zh: '音视频',
    hintEn: 'Transcribe and extract',
    hintZh: '转写并提炼',
  },
  {
    kind: 'external',
    icon: '🔗',
    en: 'External',
    zh: '外部资料',
    hintEn: 'Use connected sources',
    hintZh: '使用连接器资料',
  },
  {
    kind: 'estimate',
    icon: '⏱',
    en: 'Estimate',
    zh: '预算估算',
    hintEn: 'Size and forecast',
    hintZh: '预估工作量',
  },
  {
    kind: 'human_confirm',
    icon: '✓',
    en: 'Confirm',
    zh: '人工确认',
    hintEn: 'Pause for approval',
    hintZh: '等待人工确认',
  },
  {
    kind: 'workflow_node',
    icon: '+',
    en: 'Workflow',
    zh: '工作流节点',
    hintEn: 'Add pipeline step',
    hintZh: '新增流程节点',
  },
];

export interface Suggestion {
  id: string;
  en: string;
  zh: string;
  promptEn: string;
  promptZh: string;
}

export const suggestions: readonly Suggestion[] = [
  {
    id: 'plan',
    en: 'Plan it',
    zh: '出个计划',
    promptEn: 'Help me plan this out step by step.',
    promptZh: '帮我把这件事分步骤计划一下。',
  },
  {
    id: 'goals',
    en: 'Set goals',
    zh: '设定目标',
    promptEn: 'What goals should I set?',
    promptZh: '我应该设什么目标?',
  },
  {
    id: 'prd',
    en: 'Write PRD',
    zh: '写 PRD',
    promptEn: 'Write a PRD draft for this.',
    promptZh: '帮我起草一份 PRD。',
  },
  {
    id: 'seo',
    en: 'SEO check',
    zh: 'SEO 检查',
    promptEn: 'Do an SEO check on this content.',
    promptZh: 'SEO 检查一下。',
  },
  {
    id: 'cost',
    en: 'Cost model',
    zh: '算成本',
    promptEn: 'Build a cost model for this.',
    promptZh: '帮我算一下成本。',
  },
  {
    id: 'code',
    en: 'Write code',
    zh: '写代码',
    promptEn: 'Write the code for this.',
    promptZh: '帮我把这段实现一下。',
  },
  {
    id: 'browse',
    en: 'Browse',
    zh: '浏览网页',
    promptEn: 'Browse the web and summarize.',
    promptZh: '上网查查总结一下。',
  },
  {
    id: 'email',
    en: 'Draft email',
    zh: '写邮件',
    promptEn: 'Draft an email about this.',
    promptZh: '帮我写封邮件。',
  },
];

export interface RoutedAgent {
  agentId: string;
  name: string;
}

export interface QuickMessage {
  text: string;
  itemIds: string[];
  sessionAgentId?: string;
  targetAgentName?: string;
  recipientMode: 'MENTIONED' | 'ALL';
  chatScope: 'DIRECT' | 'SESSION';
  workPackageKind?: string;
  requireConfirmation: boolean;
}

export function buildQuickMessage(input: {
  text: string;
  quote: string | null;
  locale: Locale;
  scoped: readonly ScopedItem[];
  routed: RoutedAgent | null;
  workpackKind: string | null;
}): QuickMessage {
  const itemIds = input.scoped.map((item) => item.serverId).filter((id): id is string => !!id);
  const message: QuickMessage = {
    text: composeMessageText(input.text, input.quote, input.locale),
    itemIds,
    recipientMode: input.routed ? 'MENTIONED' : 'ALL',
    chatScope: input.routed ? 'DIRECT' : 'SESSION',
    requireConfirmation: input.workpackKind === 'human_confirm',
  };
  if (input.routed) {
    message.sessionAgentId = input.routed.agentId;
    message.targetAgentName = input.routed.name;
  }
  if (input.workpackKind) message.workPackageKind = input.workpackKind;
  return message;
}

/** Appends a final dictation result: one space after existing text, none into an empty field. */
export function appendDictation(existing: string, finalText: string): string {
  const addition = finalText.trim();
  if (!addition) return existing;
  const head = existing.replace(/\s+$/u, '');
  return head.trim() ? `${head} ${addition}` : addition;
}

export function voiceErrorText(code: string, locale: Locale): string {
  const key = code.trim().toLowerCase();
  const pair: [string, string] =
    key === 'not-allowed' || key === 'permission-denied'
      ? [
          'Microphone permission is blocked. Allow it in macOS Settings and try again.',
          '麦克风权限没有打开，请在系统设置里允许后再试。',
        ]
      : key === 'no-speech'
        ? ['No speech was detected. Try again.', '没有听到声音，可以再说一次。']
        : key === 'audio-capture'
          ? ['No microphone was found.', '没有找到可用麦克风。']
          : key === 'network'
            ? ['Voice recognition service is temporarily unavailable.', '语音识别服务暂时不可用。']
            : ['Voice input failed. Please try again.', '语音输入没有成功，请再试一次。'];
  return locale === 'zh' ? pair[1] : pair[0];
}
