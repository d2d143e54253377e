// Entry conditions of the message menu, the teammate a training event is about, placement,
// and the merge of a training event into the chat memory.
import { describe, expect, it } from 'vitest';
import type { ChatMessage, MessageCard } from '../core';
import { menuEntries, menuPosition, trainingAgent, type MenuContext } from './messageMenuRules';
import {
  addDistinct,
  mergeTrainingStyle,
  trainingMemoryChanges,
  trainingQuote,
  type TrainingEvent,
} from './trainingRules';

function ctx(
  message: Partial<ChatMessage>,
  chat: Partial<Omit<MenuContext, 'message'>> = {},
): MenuContext {
  return {
    chatScope: 'GROUP',
    ...chat,
    message: {
      id: 'm1',
      role: 'assistant',
      text: 'The deadline is Friday',
      createdAt: '',
      ...message,
    },
  };
}

const ids = (c: MenuContext, hasChat = true) => menuEntries(c, hasChat, 'en').map((e) => e.id);
const ALWAYS = ['reply', 'forward', 'copy', 'remember', 'plan', 'confirm', 'continue'];
const TRAINING = [
  'reply',
  'forward',
  'copy',
  'remember',
  'correct',
  'forget',
  'plan',
  'confirm',
  'continue',
];
const source: MessageCard = { type: 'SOURCE', sourceId: 'src1', sourceTitle: 'Q3 plan' };

describe('message menu entries', () => {
  it.each<[string, MenuContext, boolean, string[]]>([
    ['a user message without sender label in a group chat', ctx({ role: 'user' }), true, ALWAYS],
    ['an AI message in a group chat', ctx({ agentId: 'Iris' }), true, TRAINING],
    ['an AI message without label (role decides)', ctx({}), true, TRAINING],
    [
      'a user message in a direct chat',
      ctx({ role: 'user' }, { chatScope: 'DIRECT', directAgentName: 'Iris' }),
      true,
      TRAINING,
    ],
    ['no chat is open', ctx({ agentId: 'Iris' }), false, ALWAYS],
    ['a blank message', ctx({ agentId: 'Iris', text: '  ' }), true, ALWAYS],
    [
      'a task card adds the replay',
      ctx({ role: 'user', card: { type: 'TASK', taskId: 't1' } }),
      true,
      [...ALWAYS, 'replay'],
    ],
    [
      'a source card adds its caption and seven actions',
      ctx({ role: 'user', card: source }),
      true,
      [
        ...ALWAYS,
        'sep_source',
        'summarize',
        'compare',
        'extract',
        'translate',
        'critique',
        'cite',
        'save',
      ],
    ],
  ])('%s', (_name, c, hasChat, expected) => {
    expect(ids(c, hasChat)).toEqual(expected);
  });

  it.each<[string, MenuContext, 'en' | 'zh', Record<string, string>]>([
    [
      'group chat, labelled sender',
      ctx({ agentId: 'Iris' }),
      'en',
      { remember: 'Save to memory', correct: 'Correct Iris', forget: 'Make Iris forget this' },
    ],
    [
      'direct chat names the teammate over the sender',
      ctx({ agentId: 'Bot label' }, { chatScope: 'DIRECT', directAgentName: 'Iris' }),
      'zh',
      { remember: '记给 Iris', correct: '纠正 Iris', forget: '让 Iris 忘掉这个' },
    ],
    [
      'nobody to name',
      ctx({}, { chatScope: 'DIRECT' }),
      'en',
      {
        remember: 'Remember for this AI',
        correct: 'Correct this AI',
        forget: 'Make this AI forget this',
      },
    ],
  ])('labels: %s', (_name, c, locale, labels) => {
    const entries = menuEntries(c, true, locale);
    for (const [id, label] of Object.entries(labels)) {
      expect(entries.find((e) => e.id === id)?.label).toBe(label);
    }
    expect(entries.find((e) => e.id === 'forget')?.danger).toBe(true);
  });

  it.each<[string, MenuContext, { key: string; name: string }]>([
    [
      'direct teammate id and name',
      ctx({ agentId: 'Label' }, { directAgentId: 'sa1', directAgentName: 'Iris' }),
      { key: 'sa1', name: 'Iris' },
    ],
    ['sender label only', ctx({ agentId: 'Iris' }), { key: 'Iris', name: 'Iris' }],
    ['direct name only', ctx({}, { directAgentName: 'Iris' }), { key: 'Iris', name: 'Iris' }],
    ['nothing known', ctx({ agentId: ' ' }), { key: 'current-ai', name: 'this AI' }],
  ])('training agent: %s', (_name, c, expected) => {
    expect(trainingAgent(c, 'en')).toEqual(expected);
  });

  it.each([
    ['far from the edges', 100, 120, { width: 1280, height: 800 }, { left: 100, top: 120 }],
    [
      '50 px from the bottom-right corner',
      1230,
      750,
      { width: 1280, height: 800 },
      { left: 1080, top: 520 },
    ],
    ['a window smaller than the menu', 50, 50, { width: 150, height: 200 }, { left: 0, top: 0 }],
  ])('placement %s', (_name, x, y, viewport, expected) => {
    expect(menuPosition(x, y, viewport)).toEqual(expected);
  });
});

describe('training record', () => {
  const event = (
    action: TrainingEvent['action'],
    text = 'The deadline is Friday',
  ): TrainingEvent => ({
    action,
    messageId: 'm1',
    messageText: text,
    agentKey: 'sa1',
    agentName: 'Iris',
    agentId: 'sa1',
    now: '2026-03-01T10:00:00.000Z',
  });
  const entry = (style: Record<string, unknown>) =>
    (style.agentTraining as Record<string, Record<string, unknown>>).sa1;

  it('quotes at most 240 characters, without trailing whitespace before the ellipsis', () => {
    const text = `${'a'.repeat(239)} ${'b'.repeat(60)}`;
    expect(trainingQuote(text)).toBe(`${'a'.repeat(239)}...`);
    expect(trainingQuote(`  ${'x'.repeat(240)}  `)).toBe('x'.repeat(240));
    expect(Array.from(trainingQuote('汉'.repeat(300)))).toHaveLength(243);
  });

  it('adds a value only when it is new, ignoring case and blanks', () => {
    expect(addDistinct(['Keep it short'], ' keep IT short ')).toEqual(['Keep it short']);
    expect(addDistinct(['a'], '   ')).toEqual(['a']);
    expect(addDistinct(['a'], ' b ')).toEqual(['a', 'b']);
  });

  it.each<[TrainingEvent['action'], Record<string, string[]>, string]>([
    [
      'remember',
      { confirmedFacts: ['用户要求长期记住：The deadline is Friday'], sourceMessageIds: ['m1'] },
      'Iris 需要把这条内容作为专属偏好、边界或判断依据。',
    ],
    [
      'correct',
      {
        correctionNotes: ['用户纠正了这条旧判断：The deadline is Friday'],
        openQuestions: ['后续回复前先确认这条旧判断是否仍然成立：The deadline is Friday'],
        sourceMessageIds: ['m1'],
      },
      'Iris 收到一条纠正信号，后续回答要避免复用这条旧判断。',
    ],
    [
      'forget',
      {
        forgottenMessageIds: ['m1'],
        suppressedTexts: ['The deadline is Friday'],
        sourceMessageIds: ['m1'],
      },
      'Iris 收到一条遗忘信号，后续不要再把这条内容当作依据。',
    ],
  ])('%s writes its lists and event line into a new record', (action, lists, line) => {
    const written = entry(mergeTrainingStyle(undefined, event(action)));
    const empty = {
      confirmedFacts: [],
      openQuestions: [],
      correctionNotes: [],
      forgottenMessageIds: [],
      suppressedTexts: [],
      sourceMessageIds: [],
    };
    expect(written).toEqual({
      agentId: 'sa1',
      agentName: 'Iris',
      updatedAt: '2026-03-01T10:00:00.000Z',
      summaryText: line,
      ...empty,
      ...lists,
    });
  });

  it('correcting the same message twice keeps one note and question but two event lines', () => {
    const once = mergeTrainingStyle({}, event('correct'));
    const twice = entry(mergeTrainingStyle(once, event('correct', 'THE DEADLINE IS FRIDAY ')));
    expect(twice.correctionNotes).toHaveLength(1);
    expect(twice.openQuestions).toHaveLength(1);
    expect(twice.sourceMessageIds).toEqual(['m1']);
    expect(String(twice.summaryText).split('\n')).toHaveLength(2);
  });

  it('keeps everything else it read, and cleans what it rewrites', () => {
    const read = {
      tone: 'brief',
      agentTraining: {
        other: { agentName: 'Max', summaryText: 'x' },
        sa1: {
          agentId: 'old-id',
          customField: 42,
          summaryText: '  earlier line  ',
          confirmedFacts: [' kept ', '', null, 7],
          suppressedTexts: 'not a list',
        },
      },
    };
    const merged = mergeTrainingStyle(read, { ...event('remember'), agentId: null });
    expect(merged.tone).toBe('brief');
    expect((merged.agentTraining as Record<string, unknown>).other).toEqual(
      read.agentTraining.other,
    );
    const written = entry(merged);
    expect(written).toMatchObject({
      agentId: 'old-id',
      customField: 42,
      summaryText: 'earlier line\nIris 需要把这条内容作为专属偏好、边界或判断依据。',
      confirmedFacts: ['kept', '7', '用户要求长期记住：The deadline is Friday'],
      suppressedTexts: [],
    });
    // Shapes that are not records are replaced, never written into.
    expect(entry(mergeTrainingStyle({ agentTraining: [] }, event('forget')))).toBeDefined();
    expect(entry(mergeTrainingStyle('style', event('forget'))).agentName).toBe('Iris');
    expect(
      entry(
        mergeTrainingStyle({ agentTraining: { sa1: [] } }, { ...event('forget'), agentId: null }),
      ).agentId,
    ).toBeNull();
  });

  it('sends all four memory fields, with a summary line when the chat has none', () => {
    // What a server sends is not always what it should.
    const read = JSON.parse('{"summaryText":"  ","confirmedFacts":["a"],"openQuestions":"broken"}');
    const changes = trainingMemoryChanges(read, event('remember'), 'zh');
    expect(changes.summaryText).toBe('Iris 有一条专属记忆。');
    expect(changes.confirmedFacts).toEqual(['a']);
    expect(changes.openQuestions).toEqual([]);
    expect(Object.keys(changes)).toEqual([
      'summaryText',
      'confirmedFacts',
      'openQuestions',
      'preferredStyle',
    ]);
    expect(
      trainingMemoryChanges({ summaryText: ' Ops room ' }, event('remember'), 'en').summaryText,
    ).toBe('Ops room');
  });
});
