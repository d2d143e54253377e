import { describe, expect, it } from 'vitest';
import type { MemoryItem, OutputArtifact, SessionAgent, WorkspaceTask } from '../core';
import {
  memberOutputs,
  normalizeText,
  priorityMemories,
  profileMapEntry,
  resolveMember,
  skillPackages,
  taskReceipts,
  trainingRecord,
} from './memberProfile';
import { rexProfile } from './testFixtures';

const teammate = (fields: Partial<SessionAgent>): SessionAgent => ({
  agentId: 'sag_1',
  name: 'AI',
  avatar: 'A',
  state: 'idle',
  ...fields,
});

describe('who a member is', () => {
  it.each([
    [
      'a catalogue id found in two professions takes the first',
      'risk',
      [],
      'en',
      { id: 'risk', name: 'Rex', avatar: 'R', role: 'Risk', professionLabel: 'Contract Review' },
    ],
    [
      'roles and labels in Chinese',
      'risk',
      [],
      'zh',
      {
        id: 'risk',
        name: 'Rex',
        role: '风险',
        professionLabel: '合同审查',
        responsibility: 'Risk',
      },
    ],
    [
      'a teammate made from a catalogue member keeps the teammate’s name and role',
      'risk',
      [
        teammate({
          agentId: 'sag_9',
          sourceAgentId: 'risk',
          name: 'Rexy',
          avatar: 'X',
          lastGrowth: 'Risk · 风险',
        }),
      ],
      'en',
      {
        id: 'risk',
        name: 'Rexy',
        avatar: 'X',
        role: 'Risk · 风险',
        professionLabel: 'Contract Review',
      },
    ],
    [
      'a chat-only teammate, found by its own id',
      'sag_7',
      [
        teammate({
          agentId: 'sag_7',
          name: 'Penny',
          avatar: 'P',
          lastGrowth: 'Prospect researcher',
        }),
      ],
      'en',
      {
        id: 'sag_7',
        name: 'Penny',
        role: 'Prospect researcher',
        professionLabel: 'Current chat',
        responsibility: 'Prospect researcher',
      },
    ],
    [
      'a chat-only teammate without a role, in Chinese',
      'penny-x',
      [teammate({ agentId: 'sag_8', sourceAgentId: 'penny-x', name: 'Penny' })],
      'zh',
      { id: 'penny-x', role: 'AI 成员', professionLabel: '当前会话' },
    ],
  ] as const)('%s', (_, memberId, agents, locale, expected) => {
    const resolved = resolveMember(memberId, agents, locale);
    expect(resolved?.profile).toMatchObject(expected);
  });

  it('an id neither the professions nor the chat know resolves to nothing', () => {
    expect(resolveMember('nobody', [teammate({ agentId: 'sag_1' })], 'en')).toBeNull();
  });
});

describe('text normalisation', () => {
  it.each([
    ['Contract-Review', 'contract review'],
    ['  Risk · 风险!! ', 'risk 风险'],
    ['Ünïcode__mixed', 'n code mixed'],
    ['', ''],
  ])('%s → %s', (input, expected) => {
    expect(normalizeText(input)).toBe(expected);
  });
});

describe('the per-AI maps', () => {
  const candidates = ['risk', 'Rex', 'sag_1'];
  it.each([
    [
      'an exact key wins over an earlier fuzzy match',
      { x: { agentName: 'Rex' }, risk: { n: 1 } },
      { n: 1 },
    ],
    ['a later candidate as exact key', { sag_1: { n: 2 } }, { n: 2 }],
    [
      'another key whose agentName normalises to the name',
      { other: { agentName: ' REX ' } },
      { agentName: ' REX ' },
    ],
    ['the key itself holding the name', { 'Rex-training': { n: 3 } }, { n: 3 }],
    ['entries that are not objects are skipped', { risk: 'text', Rex: ['list'] }, undefined],
    ['no entry names the AI', { other: { agentName: 'Iris' } }, undefined],
  ])('%s', (_, map, expected) => {
    expect(profileMapEntry(map, candidates)).toEqual(expected);
  });

  it('a map that is not an object has no entry', () => {
    expect(profileMapEntry(['risk'], candidates)).toBeUndefined();
  });

  it('reads a training record with cleaned lists', () => {
    const record = trainingRecord(
      {
        preferredStyle: {
          agentTraining: {
            Rex: {
              summaryText: '  line one  ',
              confirmedFacts: [' a ', '', 3, null],
              openQuestions: 'not a list',
              updatedAt: '2024-05-01T10:00:00.000Z',
            },
          },
        },
      },
      candidates,
    );
    expect(record).toEqual({
      summaryText: 'line one',
      confirmedFacts: ['a', '3'],
      openQuestions: [],
      correctionNotes: [],
      forgottenMessageIds: [],
      updatedAt: '2024-05-01T10:00:00.000Z',
    });
  });
});

const profile = rexProfile;

const memory = (id: string, fields: Partial<MemoryItem> = {}): MemoryItem => ({
  id,
  projectId: 'p',
  title: `Note ${id}`,
  type: 'FACT',
  visibility: 'PROJECT',
  summary: '',
  content: '',
  source: 'MANUAL',
  sourceSessionId: null,
  sourceTaskId: null,
  sourceArtifactId: null,
  tags: [],
  pinned: false,
  createdAt: '',
  ...fields,
});

describe('priority memories', () => {
  const unrelated = [
    memory('a', { importanceScore: 1 }),
    memory('b', { importanceScore: 5 }),
    memory('c', { pinned: true }),
    memory('d', { importanceScore: 5 }),
    memory('e'),
    memory('f', { importanceScore: 2 }),
    memory('g', { importanceScore: 3 }),
  ];

  it('without a mention, the six most important of the project, pinned first, ties in read order', () => {
    expect(priorityMemories(unrelated, profile, false).map((m) => m.id)).toEqual([
      'c',
      'b',
      'd',
      'g',
      'f',
      'a',
    ]);
  });

  it('memories that name the AI (by tag, task or text) take precedence', () => {
    const items = [
      ...unrelated,
      memory('t', { tags: ['rex'] }),
      memory('r', { content: 'risk register' }),
    ];
    expect(priorityMemories(items, profile, false).map((m) => m.id)).toEqual(['t', 'r']);
  });

  it('the pinned-only switch restricts the list to pinned items', () => {
    expect(priorityMemories(unrelated, profile, true).map((m) => m.id)).toEqual(['c']);
  });
});

const task = (id: string, fields: Partial<WorkspaceTask> = {}): WorkspaceTask => ({
  id,
  projectId: 'p',
  sessionId: 's',
  agentId: null,
  title: `Task ${id}`,
  status: 'SUCCESS',
  inputText: null,
  outputText: null,
  outputJson: null,
  routeSource: null,
  startedAt: null,
  finishedAt: null,
  createdAt: '',
  ...fields,
});

describe('task receipts and outputs', () => {
  it.each([
    ['by the owner’s name', [task('1'), task('2', { agent: 'Rex' })], ['2']],
    ['by the profile id', [task('1', { agentId: 'RISK' }), task('2')], ['1']],
    ['by a mention in the text', [task('1', { inputText: 'ask rex please' }), task('2')], ['1']],
    [
      'all tasks when none is the AI’s, at most five',
      ['1', '2', '3', '4', '5', '6'].map((i) => task(i)),
      ['1', '2', '3', '4', '5'],
    ],
  ])('%s', (_, tasks, ids) => {
    expect(taskReceipts(tasks, profile).map((t) => t.id)).toEqual(ids);
  });

  it('outputs of the receipts, else all outputs', () => {
    const artifact = (id: string, taskId?: string) =>
      ({ id, title: `File ${id}`, taskId }) as OutputArtifact;
    const receipts = [task('t1')];
    expect(memberOutputs([artifact('a'), artifact('b', 't1')], receipts, profile)).toHaveLength(1);
    expect(memberOutputs([artifact('a'), artifact('c')], receipts, profile)).toHaveLength(2);
  });
});

describe('skill packages', () => {
  it('are named after the profession, keeping the blank the normalisation leaves', () => {
    const packages = skillPackages(profile, 'contract-review');
    expect(packages.map((p) => p.id)).toEqual([
      'contract review-role-contract',
      'contract review-memory-training',
      'contract review-execution-feedback',
    ]);
    expect(packages[0]).toMatchObject({
      label: 'Risk',
      description: 'Role contract for Rex in Contract Review.',
      path: 'native/skills/contract review/risk/SKILL.md',
    });
  });

  it('without a profession use the profession label, then a fixed segment', () => {
    expect(skillPackages({ ...profile, professionLabel: 'Current chat' }, undefined)[0].id).toBe(
      'current chat-role-contract',
    );
    const bare = { ...profile, id: '', name: 'Bo Li', role: '·', professionLabel: '—' };
    expect(skillPackages(bare, undefined)[0].path).toBe(
      'native/skills/zarnu-member/bo li/SKILL.md',
    );
  });
});
