import { describe, expect, it } from 'vitest';
import { asObject, type Locale, type SessionAgent, type SessionWorkflow } from '../core';
import {
  addStep,
  agentKeyFor,
  approvalTitleFor,
  changeStepType,
  defaultRouteLine,
  firstInvalidStep,
  humanTeammates,
  invalidStepWarning,
  loadDraft,
  pickAssignee,
  recommendedTemplate,
  removeStep,
  renameStep,
  toggleDecider,
  workflowToSave,
  type WorkflowContext,
  type WorkflowDraft,
  type WorkflowNode,
} from './workflowRules';

const agent = (agentId: string, name: string, lastGrowth?: string): SessionAgent => ({
  agentId,
  name,
  avatar: name[0],
  state: 'idle',
  ...(lastGrowth ? { lastGrowth } : {}),
});
const iris = agent('sag_iris', 'Iris', 'Intake · 接收');
const rex = agent('sag_rex', 'Rex');
const ann = { id: 'u_ann', name: 'Ann', role: 'Owner' };
const bo = { id: 'u_bo', name: 'Bo' };

const ctx = (over: Partial<WorkflowContext> = {}): WorkflowContext => ({
  agents: [iris, rex],
  humans: [ann, bo],
  locale: 'en',
  ...over,
});

const keys = (d: WorkflowDraft) => d.nodes.map((n) => n.key);
const edgeList = (d: WorkflowDraft) => d.edges.map((e) => `${e.fromNodeKey}>${e.toNodeKey}`);

describe('teammates and keys', () => {
  it('humans are the human members that are not archived, else the built-in "Me"', () => {
    const members = [
      { id: 'u_ann', kind: 'HUMAN', name: 'Ann', role: 'Owner' },
      { id: 'sag_1', kind: 'AI_AGENT', name: 'Iris' },
      { id: 'u_old', kind: 'HUMAN', name: 'Old', archived: true },
    ];
    expect(humanTeammates(members, 'en')).toEqual([{ id: 'u_ann', name: 'Ann', role: 'Owner' }]);
    expect(humanTeammates([], 'zh')).toEqual([{ id: 'owner', name: '我', role: '负责人' }]);
    expect(humanTeammates(undefined, 'en')).toEqual([{ id: 'owner', name: 'Me', role: 'Owner' }]);
  });

  it.each([
    ['a key already mapped to the agent is reused', 'step', 'sag_rex', { k1: 'sag_rex' }, 'k1'],
    ['a new key is made from step and agent', 'review', 'sag_rex', {}, 'native_review_sag_rex'],
    [
      'characters outside a-z, 0-9, "_" and "-" become "_"',
      'step 1·x',
      'a/b',
      {},
      'native_step_1_x_a_b',
    ],
    [
      'the step key is cut to 28 and the agent id to 16 characters',
      'k'.repeat(40),
      'a'.repeat(20),
      {},
      `native_${'k'.repeat(28)}_${'a'.repeat(16)}`,
    ],
  ])('%s', (_, step, agentId, map, key) => {
    expect(agentKeyFor(step, agentId, map)).toBe(key);
  });

  it.each([
    [['Ann', 'Bo'], 'Review · 复核', 'en', 'Needs human: Ann, Bo · Review'],
    [['Ann', 'Bo'], 'Review · 复核', 'zh', '待真人处理：Ann、Bo · 复核'],
    [[], 'Check', 'en', 'Needs human: human teammate · Check'],
    [[], 'Check', 'zh', '待真人处理：真人成员 · Check'],
  ] as const)('approval title of %j at %s (%s)', (labels, label, locale, title) => {
    expect(approvalTitleFor(labels, label, locale)).toBe(title);
  });
});

describe('loading the draft', () => {
  it('a chat without workflow starts from an AI first pass and a human review', () => {
    const draft = loadDraft({ workflowNodes: [] }, ctx());
    expect(draft.nodes).toEqual([
      expect.objectContaining({
        key: 'native_starter_ai',
        type: 'AI',
        label: 'AI first pass',
        agentKey: 'native_starter_agent',
      }),
      expect.objectContaining({
        key: 'native_starter_human',
        type: 'HUMAN_GATE',
        label: 'Human review',
        targetUserIds: ['u_ann'],
        targetLabels: ['Ann'],
        approvalTitle: 'Needs human: Ann · Human review',
      }),
    ]);
    expect(draft.agentKeyMap).toEqual({ native_starter_agent: 'sag_iris' });
    expect(draft.edges).toEqual([
      {
        fromNodeKey: 'native_starter_ai',
        toNodeKey: 'native_starter_human',
        instruction: 'Hand off for human review',
      },
    ]);
  });

  it('a chat without human members gives human steps to the built-in "Me"', () => {
    const draft = loadDraft(undefined, ctx({ humans: humanTeammates([], 'en') }));
    expect(draft.nodes[1]).toMatchObject({ targetUserIds: ['owner'], targetLabels: ['Me'] });
  });

  it('completes the server steps: AI steps without a usable key, human steps without deciders', () => {
    const server: SessionWorkflow = {
      entryNodeKey: 'b',
      workflowNodes: [
        { key: 'a', type: 'AI', label: 'Draft', agentKey: 'gone', extra: 1 },
        { key: 'b', type: 'AI', label: 'Check', agentKey: 'k' },
        { key: 'c', type: 'HUMAN_GATE', label: 'Sign', targetUserIds: ['u_bo', 'stranger'] },
        {
          key: 'd',
          type: 'HUMAN_GATE',
          label: 'Done',
          targetLabels: ['Zed'],
          approvalTitle: 'Kept',
        },
      ],
      agentKeyMap: { k: 'sag_rex' },
    };
    const draft = loadDraft(server, ctx());
    expect(draft.nodes[0]).toMatchObject({ agentKey: 'native_a_sag_iris', extra: 1 });
    expect(draft.nodes[1]).toMatchObject({ agentKey: 'k' });
    expect(draft.nodes[2]).toMatchObject({
      targetUserIds: ['u_bo', 'stranger'],
      targetLabels: ['Bo', 'stranger'],
      approvalTitle: 'Needs human: Bo, stranger · Sign',
    });
    expect(draft.nodes[3]).toEqual({ ...asObject(server.workflowNodes?.[3]), description: '' });
    expect(draft.agentKeyMap).toEqual({ k: 'sag_rex', native_a_sag_iris: 'sag_iris' });
    expect(draft.edges).toEqual([]);
    expect(defaultRouteLine(draft, server.entryNodeKey, ctx())).toBe('Rex · Check');
  });

  // Such a step came through whole, and the drawer drew its labels as page content.
  it('keeps only the texts of a complete human step from a careless server', () => {
    const server = {
      workflowNodes: [
        {
          key: 'h',
          type: 'HUMAN_GATE',
          label: 'Sign',
          targetUserIds: ['u_bo', { id: 'x' }],
          targetLabels: ['Bo', { en: 'Zed' }, 3],
          approvalTitle: 'Kept',
        },
      ],
    } as SessionWorkflow;
    expect(loadDraft(server, ctx()).nodes[0]).toMatchObject({
      targetUserIds: ['u_bo'],
      targetLabels: ['Bo'],
      approvalTitle: 'Kept',
    });
  });

  it('a chat without teammates keeps AI steps unassigned, so the first blocks saving', () => {
    const draft = loadDraft(undefined, ctx({ agents: [] }));
    expect(draft.nodes[0].agentKey).toBeUndefined();
    const invalid = firstInvalidStep(draft);
    expect(invalid?.key).toBe('native_starter_ai');
    expect(invalidStepWarning(invalid!, 'en')).toBe('"AI first pass" needs an AI assignee.');
    expect(invalidStepWarning(invalid!, 'zh')).toBe('“AI first pass” 还没有指定 AI。');
    expect(defaultRouteLine(draft, undefined, ctx({ agents: [] }))).toBe(
      'Pick an AI for the entry node',
    );
  });
});

describe('checks and the route line', () => {
  const draftOf = (nodes: WorkflowDraft['nodes'], map = {}): WorkflowDraft => ({
    nodes,
    edges: [],
    agentKeyMap: map,
  });

  it.each([
    [
      'an AI step whose key maps to nothing',
      [{ key: 'a', type: 'AI', label: 'A', description: '', agentKey: 'x' }],
      'a',
    ],
    [
      'a human step with a blank approval title',
      [
        {
          key: 'h',
          type: 'HUMAN_GATE',
          label: 'H',
          description: '',
          targetUserIds: ['u'],
          approvalTitle: ' ',
        },
      ],
      'h',
    ],
    [
      'a human step without deciders',
      [{ key: 'h', type: 'HUMAN_GATE', label: 'H', description: '', approvalTitle: 'T' }],
      'h',
    ],
    [
      'steps that are all fine',
      [
        {
          key: 'h',
          type: 'HUMAN_GATE',
          label: 'H',
          description: '',
          targetLabels: ['Ann'],
          approvalTitle: 'T',
        },
      ],
      undefined,
    ],
  ] satisfies [string, WorkflowNode[], string | undefined][])('%s', (_, nodes, invalidKey) => {
    expect(firstInvalidStep(draftOf(nodes))?.key).toBe(invalidKey);
  });

  it.each([
    ['no step', [], 'en', 'Not set'],
    [
      'a human entry',
      [
        {
          key: 'h',
          type: 'HUMAN_GATE',
          label: 'Sign · 签字',
          description: '',
          targetUserIds: ['u_ann', 'u_bo'],
        },
      ],
      'zh',
      '先等 Ann、Bo · 签字',
    ],
    [
      'a human entry without anyone',
      [{ key: 'h', type: 'HUMAN_GATE', label: 'Sign', description: '' }],
      'en',
      'Wait for human teammate · Sign',
    ],
  ] satisfies [string, WorkflowNode[], Locale, string][])('%s', (_, nodes, locale, line) => {
    expect(defaultRouteLine(draftOf(nodes), undefined, ctx({ locale }))).toBe(line);
  });
});

describe('editing', () => {
  const start = () => loadDraft(undefined, ctx());

  it('renaming a human step derives its approval title again', () => {
    const draft = renameStep(start(), 'native_starter_human', 'Legal sign-off', ctx());
    expect(draft.nodes[1]).toMatchObject({
      label: 'Legal sign-off',
      approvalTitle: 'Needs human: Ann · Legal sign-off',
    });
  });

  it('ticking adds a decider once; unticking the only one keeps it', () => {
    let draft = toggleDecider(start(), 'native_starter_human', 'u_bo', ctx());
    draft = toggleDecider(draft, 'native_starter_human', 'u_ann', ctx());
    expect(draft.nodes[1]).toMatchObject({
      targetUserIds: ['u_bo'],
      targetLabels: ['Bo'],
      approvalTitle: 'Needs human: Bo · Human review',
    });
    draft = toggleDecider(draft, 'native_starter_human', 'u_bo', ctx());
    expect(draft.nodes[1].targetUserIds).toEqual(['u_bo']);
  });

  it('changing a step to human and back swaps the assignee fields', () => {
    let draft = changeStepType(start(), 'native_starter_ai', 'HUMAN_GATE', ctx());
    expect(draft.nodes[0]).not.toHaveProperty('agentKey');
    expect(draft.nodes[0]).toMatchObject({
      type: 'HUMAN_GATE',
      label: 'AI first pass',
      targetUserIds: ['u_ann'],
      approvalTitle: 'Needs human: Ann · AI first pass',
    });
    draft = changeStepType(draft, 'native_starter_ai', 'AI', ctx());
    expect(draft.nodes[0]).toMatchObject({ type: 'AI', agentKey: 'native_starter_agent' });
    expect(draft.nodes[0]).not.toHaveProperty('targetUserIds');
    expect(changeStepType(draft, 'native_starter_ai', 'AI', ctx())).toEqual(draft);
  });

  it('picking an assignee maps a key; the empty choice only drops the step key', () => {
    let draft = pickAssignee(start(), 'native_starter_ai', 'sag_rex');
    expect(draft.nodes[0].agentKey).toBe('native_native_starter_ai_sag_rex');
    expect(draft.agentKeyMap.native_native_starter_ai_sag_rex).toBe('sag_rex');
    draft = pickAssignee(draft, 'native_starter_ai', '');
    expect(draft.nodes[0]).not.toHaveProperty('agentKey');
    expect(draft.agentKeyMap.native_native_starter_ai_sag_rex).toBe('sag_rex');
  });

  it('added steps go to the end, joined to the former last step', () => {
    const now = 1_700_000_000_000;
    let draft = addStep(start(), 'AI', ctx(), now);
    draft = addStep(draft, 'HUMAN_GATE', ctx({ locale: 'zh' }), now);
    const q3 = `native_manual_${now.toString(36)}_3`;
    const q4 = `native_manual_${now.toString(36)}_4`;
    expect(keys(draft)).toEqual(['native_starter_ai', 'native_starter_human', q3, q4]);
    expect(draft.nodes[2]).toMatchObject({
      label: 'AI node 3',
      description: 'Handled by AI',
      agentKey: 'native_starter_agent',
    });
    expect(draft.nodes[3]).toMatchObject({ label: '真人节点 4', targetUserIds: ['u_ann'] });
    expect(edgeList(draft)).toEqual([
      'native_starter_ai>native_starter_human',
      `native_starter_human>${q3}`,
      `${q3}>${q4}`,
    ]);
    expect(draft.edges[2].instruction).toBe('继续到下一步');
  });

  it('removing the middle step leaves its neighbours unjoined, and a save names only live steps', () => {
    const draft = removeStep(addStep(start(), 'AI', ctx(), 1), 'native_starter_human');
    expect(keys(draft)).toEqual(['native_starter_ai', 'native_manual_1_3']);
    expect(draft.edges).toEqual([]);
    const dangling: WorkflowDraft = {
      ...draft,
      edges: [{ fromNodeKey: 'native_starter_ai', toNodeKey: 'gone', instruction: '' }],
    };
    const saved = workflowToSave(dangling, {
      entryNodeKey: 'native_starter_human',
      approvalPolicy: { mode: 'RISKY_ONLY' },
    });
    expect(saved).toEqual({
      entryNodeKey: 'native_starter_human',
      workflowRules: [],
      workflowNodes: draft.nodes,
      workflowEdges: [],
      agentKeyMap: draft.agentKeyMap,
      approvalPolicy: { mode: 'RISKY_ONLY' },
    });
    expect(workflowToSave(draft, undefined).entryNodeKey).toBe('native_starter_ai');
  });
});

describe('recommended workflow', () => {
  it.each([
    ['contract-review', 'contract-risk-ladder'],
    ['customer-follow-up', 'merchant-ops-loop'],
    ['operations-coordinator', 'merchant-ops-loop'],
    ['research-assistant', 'merchant-ops-loop'],
    ['browser-qa', 'merchant-ops-loop'],
    ['coding-assistant', 'merchant-ops-loop'],
    ['proposal-writer', 'sales-strike-team'],
    ['designer', 'sales-strike-team'],
    [undefined, 'sales-strike-team'],
  ])('%s → %s', (profession, template) => {
    expect(recommendedTemplate(profession)).toBe(template);
  });
});
