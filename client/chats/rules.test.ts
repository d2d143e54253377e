import { describe, expect, it } from 'vitest';
import {
  autoSelectTarget,
  chatTimeLabel,
  filterChatRows,
  toChatRows,
  unreadBadgeText,
} from './chatListRules';
import type { ChatSessionLike } from './chatListRules';
import { presenceLine, taskDigest } from './conversationRules';
import { applyMention, detectMention, mentionCandidates } from './mentions';
import {
  appendDictation,
  attachmentsInScope,
  buildQuickMessage,
  trayHasOtherChatItems,
} from './composerRules';
import { classifyLinkOrNote, sizeText, uploadProgressText } from './trayRules';

const direct = (id: string, name = ''): ChatSessionLike => ({
  id,
  type: 'DIRECT',
  name,
  projectId: 'p1',
});
const group = (id: string, name = ''): ChatSessionLike => ({
  id,
  type: 'GROUP',
  name,
  projectId: 'p1',
});

describe('conversation list rules', () => {
  it.each([
    ['a direct chat then a group chat picks the group chat', [direct('d1'), group('g1')], 'g1'],
    ['only direct chats pick the first', [direct('d1'), direct('d2')], 'd1'],
    ['no chats pick nothing', [], null],
  ])('%s', (_, sessions, expected) => {
    expect(autoSelectTarget(sessions)?.id ?? null).toBe(expected);
  });

  it('names, icons and unread counts of rows', () => {
    const rows = toChatRows([direct('d1'), { ...group('g1'), unreadCount: 2 }], 'g1', 3);
    expect(rows.map((r) => [r.name, r.icon, r.unread, r.active])).toEqual([
      ['Direct chat', '◐', 0, false],
      ['Team chat', '👥', 5, true],
    ]);
    expect(toChatRows([group('g1')], 'gone', 0).some((r) => r.active)).toBe(false);
  });

  it.each([
    ['en', 'task', ['Launch', 'Team chat']],
    ['en', 'private', ['Iris']],
    ['en', 'IRIS', ['Iris']],
    ['zh', '群聊', ['Launch', 'Team chat']],
    ['zh', '私域', ['Iris']],
    ['zh', 'task', []],
    ['en', '  ', ['Launch', 'Iris', 'Team chat']],
  ] as const)('search in %s for "%s"', (locale, query, names) => {
    const rows = toChatRows([group('g1', 'Launch'), direct('d1', 'Iris'), group('g2')], null, 0);
    expect(filterChatRows(rows, query, locale).map((r) => r.name)).toEqual(names);
  });

  it.each([
    [0, null],
    [7, '7'],
    [99, '99'],
    [150, '99+'],
  ])('unread %i shows %s', (n, text) => {
    expect(unreadBadgeText(n)).toBe(text);
  });

  it('time labels: same day as clock time per locale, other days as month/day', () => {
    const now = new Date(2026, 2, 8, 10, 0);
    expect(chatTimeLabel(new Date(2026, 2, 8, 14, 5).toISOString(), now, 'en')).toBe('2:05 PM');
    expect(chatTimeLabel(new Date(2026, 2, 8, 14, 5).toISOString(), now, 'zh')).toBe('14:05');
    expect(chatTimeLabel(new Date(2026, 2, 8, 0, 7).toISOString(), now, 'en')).toBe('12:07 AM');
    expect(chatTimeLabel(new Date(2026, 2, 8, 9, 3).toISOString(), now, 'zh')).toBe('09:03');
    expect(chatTimeLabel(new Date(2026, 2, 7, 23, 59).toISOString(), now, 'en')).toBe('3/7');
    expect(chatTimeLabel(new Date(2025, 11, 25, 8, 0).toISOString(), now, 'zh')).toBe('12/25');
    expect(chatTimeLabel('not a date', now, 'en')).toBe('');
  });
});

describe('conversation view rules', () => {
  const t = (id: string, status: string, title = id, agent?: string) => ({
    id,
    status,
    title,
    agent,
  });

  it('the digest changes with a status and ignores new list objects with the same content', () => {
    const a = [t('1', 'RUNNING'), t('2', 'QUEUED')];
    expect(taskDigest(a)).toBe('1:RUNNING:1|2:QUEUED:2');
    expect(taskDigest(a.map((x) => ({ ...x })))).toBe(taskDigest(a));
    expect(taskDigest([t('1', 'SUCCESS'), t('2', 'QUEUED')])).not.toBe(taskDigest(a));
    expect(taskDigest([])).toBe('');
  });

  it.each([
    [
      'first running task with its agent',
      [t('1', 'QUEUED'), t('2', 'RUNNING', 'x', 'Iris'), t('3', 'RUNNING', 'y', 'Bo')],
      2,
      { kind: 'working', agent: 'Iris' },
    ],
    ['running task without an agent', [t('1', 'RUNNING')], 0, { kind: 'working', agent: 'AI' }],
    ['teammate count', [t('1', 'SUCCESS')], 3, { kind: 'teammates', count: 3 }],
    ['nothing known', [], 0, { kind: 'connected' }],
  ])('presence: %s', (_, tasks, agents, expected) => {
    expect(presenceLine(tasks, agents)).toEqual(expected);
  });
});

describe('mentions', () => {
  it.each([
    ['ask @', ''],
    ['@ir', 'ir'],
    ['ask @ir', 'ir'],
    ['line\n@Bo', 'Bo'],
    ['mail@ir', null],
    ['ask @ir ', null],
    ['ask @a@b', null],
    [`ask @${'x'.repeat(32)}`, 'x'.repeat(32)],
    [`ask @${'x'.repeat(33)}`, null],
  ])('detect in %j', (text, expected) => {
    expect(detectMention(text)).toBe(expected);
  });

  const agents = Array.from({ length: 10 }, (_, i) => ({ agentId: `a${i}`, name: `Agent ${i}` }));
  const iris = {
    agentId: 'iris',
    name: 'Iris',
    sourceAgentId: 'legal-reviewer',
    currentTaskTitle: 'Contract scan',
  };

  it('candidates match name, source id or task, case-insensitively, at most 8', () => {
    expect(mentionCandidates(agents, '')).toHaveLength(8);
    expect(mentionCandidates([...agents, iris], 'IR').map((a) => a.agentId)).toEqual(['iris']);
    expect(mentionCandidates([...agents, iris], 'legal').map((a) => a.agentId)).toEqual(['iris']);
    expect(mentionCandidates([...agents, iris], 'scan').map((a) => a.agentId)).toEqual(['iris']);
    expect(mentionCandidates(agents, null)).toEqual([]);
  });

  it.each([
    ['ask @ir', 7, 'ask @Iris '],
    ['@ir', 3, '@Iris '],
    ['ask @ir please', 7, 'ask @Iris  please'],
    ['ask\n@', 5, 'ask @Iris '],
  ])('choosing Iris in %j', (text, caret, expected) => {
    expect(applyMention(text, caret, 'Iris')).toBe(expected);
  });
});

describe('composer rules', () => {
  const items = [
    { id: '1', sessionId: 'A', serverId: 's1' },
    { id: '2', sessionId: null, serverId: 's2' },
    { id: '3', sessionId: 'B', serverId: 's3' },
    { id: '4', sessionId: 'A', serverId: null },
  ];

  it('scope: unassigned and current chat items, or all without a chat', () => {
    expect(attachmentsInScope(items, 'A').map((i) => i.id)).toEqual(['1', '2', '4']);
    expect(attachmentsInScope(items, null).map((i) => i.id)).toEqual(['1', '2', '3', '4']);
    expect(trayHasOtherChatItems(items, 'A')).toBe(true);
    expect(trayHasOtherChatItems(items.slice(0, 2), 'A')).toBe(false);
    expect(trayHasOtherChatItems(items, null)).toBe(false);
  });

  it('a blank text with uploaded items sends the drop text and only the server ids', () => {
    const scoped = attachmentsInScope(items, 'A');
    expect(
      buildQuickMessage({
        text: '  ',
        quote: null,
        locale: 'en',
        scoped,
        routed: null,
        workpackKind: null,
      }),
    ).toEqual({
      text: 'Handle what I just dropped.',
      itemIds: ['s1', 's2'],
      recipientMode: 'ALL',
      chatScope: 'SESSION',
      requireConfirmation: false,
    });
    expect(
      buildQuickMessage({
        text: '',
        quote: null,
        locale: 'zh',
        scoped: [],
        routed: null,
        workpackKind: null,
      }).text,
    ).toBe('请处理我刚扔的东西');
  });

  it('quote, route and workpack shape the message', () => {
    const msg = buildQuickMessage({
      text: ' ok ',
      quote: 'earlier',
      locale: 'en',
      scoped: [],
      routed: { agentId: 'sa-iris', name: 'Iris' },
      workpackKind: 'human_confirm',
    });
    expect(msg).toMatchObject({
      text: '> earlier\n\nok',
      sessionAgentId: 'sa-iris',
      targetAgentName: 'Iris',
      recipientMode: 'MENTIONED',
      chatScope: 'DIRECT',
      workPackageKind: 'human_confirm',
      requireConfirmation: true,
    });
    expect(
      buildQuickMessage({
        text: '',
        quote: 'q',
        locale: 'en',
        scoped: [],
        routed: null,
        workpackKind: 'web',
      }),
    ).toMatchObject({
      text: '> q\n\n',
      requireConfirmation: false,
    });
  });

  it.each([
    ['', ' hello ', 'hello'],
    ['draft  ', 'more', 'draft more'],
    ['   ', 'x', 'x'],
    ['keep', '   ', 'keep'],
  ])('dictation %j + %j', (existing, added, expected) => {
    expect(appendDictation(existing, added)).toBe(expected);
  });
});

describe('tray rules', () => {
  it.each([
    [undefined, ''],
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1.0 KB'],
    [1536, '1.5 KB'],
    [5 * 1024 * 1024, '5.0 MB'],
  ])('size %s is %j', (size, text) => {
    expect(sizeText(size)).toBe(text);
  });

  it.each([
    [0, 0, 'en', null],
    [5, 0, 'en', null],
    [0, 2048, 'en', { text: '0 B of 2.0 KB', percent: 0 }],
    [12 * 2 ** 20, 2 * 2 ** 30, 'en', { text: '12.0 MB of 2.0 GB', percent: 0 }],
    [3 * 2 ** 30, 4 * 2 ** 30, 'zh', { text: '3.0 GB / 4.0 GB', percent: 75 }],
    // The shell's figures never show more than the whole, nor less than nothing.
    [9000, 4096, 'en', { text: '4.0 KB of 4.0 KB', percent: 100 }],
    [-1, 4096, 'en', { text: '0 B of 4.0 KB', percent: 0 }],
  ] as const)('progress %s of %s in %s', (sent, total, locale, expected) => {
    expect(uploadProgressText(sent, total, locale)).toEqual(expected);
  });

  it.each([
    ['HTTPS://Example.com/path', { kind: 'url', name: 'example.com' }],
    ['  http://a.test  ', { kind: 'url', name: 'a.test' }],
    ['remember the invoices', { kind: 'text', name: 'remember the invoices' }],
    ['x'.repeat(100), { kind: 'text', name: 'x'.repeat(80) }],
    ['http://', { kind: 'text', name: 'http://' }],
    ['   ', null],
  ])('link or note %j', (text, expected) => {
    expect(classifyLinkOrNote(text)).toEqual(expected);
  });
});
