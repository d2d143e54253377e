import { describe, expect, it } from 'vitest';
import {
  languageHint,
  matchProfession,
  normalizeArtifact,
  normalizeCard,
  normalizeMemoryItem,
  normalizeMemoryStats,
  normalizeMessage,
  normalizeProject,
  normalizeSession,
  normalizeSessionAgent,
  normalizeSessionSettings,
  normalizeStrategyTemplates,
  normalizeTask,
  normalizeTaskStatus,
  normalizeTaskTemplates,
  normalizeTrace,
} from './normalize';
import { ProfessionCatalogue } from './professions';

const S = 'https://ws.example.org';
const ISO = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/;

describe('chats', () => {
  it.each([
    [{ title: 'DM · Maya', defaultAgentId: 'a1' }, 'DIRECT', 'Maya', 'a1'],
    [{ title: 'Direct · Maya', defaultAgentId: 'a1' }, 'DIRECT', 'Direct · Maya', 'a1'],
    [{ title: 'Launch room', defaultAgentId: 'a1' }, 'GROUP', 'Launch room', undefined],
    [{}, 'GROUP', 'Team chat', undefined],
    [{ title: '' }, 'GROUP', 'Team chat', undefined],
  ])('%j is a %s chat named %j', (raw, type, name, memberId) => {
    const s = normalizeSession(raw);
    expect(s).toMatchObject({ type, name, unreadCount: 0 });
    expect(s.memberId).toBe(memberId);
  });

  it('takes the last activity, else updated, else created time', () => {
    expect(normalizeSession({ updatedAt: 'u', createdAt: 'c' }).lastMessageAt).toBe('u');
    expect(normalizeSession({ lastActivityAt: 'l', updatedAt: 'u' }).lastMessageAt).toBe('l');
    expect(normalizeSession({}).lastMessageAt).toMatch(ISO);
  });

  it.each([
    [{ title: 'DM · X', taskCount: 4 }, [{ id: 1 }, { id: 2 }], { type: 'DIRECT', memberCount: 2 }],
    [{ title: 'Direct · X', taskCount: 4 }, [], { type: 'GROUP', memberCount: 4 }],
    [
      { reportPolicy: 'silent', pinned: 'yes' },
      undefined,
      { reportPolicy: 'silent', pinned: false, memberCount: 0 },
    ],
    [
      { reportPolicy: 'LOUD', pinned: true },
      undefined,
      { reportPolicy: 'on_complete', pinned: true },
    ],
    [{}, undefined, { name: 'Team chat', governanceLevel: 'normal' }],
  ])('settings of %j', (raw, members, expected) => {
    expect(normalizeSessionSettings(raw, members)).toMatchObject(expected);
  });
});

describe('tasks', () => {
  it.each([
    ['in_progress', 'RUNNING'],
    ['In_Progress', 'RUNNING'],
    ['WAITING_APPROVAL', 'PAUSED'],
    ['done', 'SUCCESS'],
    ['COMPLETED', 'SUCCESS'],
    ['error', 'FAILED'],
    ['cancelled', 'CANCELLED'],
    ['BLOCKED', 'BLOCKED'],
    ['SOMETHING', 'QUEUED'],
    [undefined, 'QUEUED'],
    [42, 'QUEUED'],
  ])('status %j shows as %s', (status, expected) => {
    expect(normalizeTaskStatus(status)).toBe(expected);
  });

  it.each([
    [{ title: 'T', inputText: 'x' }, 'T'],
    [{ inputText: 'a'.repeat(200) }, 'a'.repeat(80)],
    [{}, 'Workspace task'],
    [{ title: '', inputText: 0 }, 'Workspace task'],
    [{ inputText: false }, 'Workspace task'],
  ])('title of %j', (raw, title) => {
    expect(normalizeTask(raw).title).toBe(title);
  });

  it('names the member working on it and fills the fallbacks', () => {
    const members = [
      { id: 'm1', name: 'Rex' },
      { id: 'm2', name: '' },
    ];
    const task = normalizeTask(
      { id: 't', sessionAgentId: 'm1', agentId: 'x', cancelledAt: 'c', updatedAt: 'u' },
      members,
    );
    expect(task).toMatchObject({
      agentId: 'm1',
      agent: 'Rex',
      finishedAt: 'c',
      createdAt: 'u',
      projectId: null,
      outputJson: null,
    });
    expect(normalizeTask({ sessionAgentId: 'm2' }, members).agent).toBeUndefined();
    expect(normalizeTask({ sessionAgentId: 'm1' }).agent).toBeUndefined();
  });

  it.each([
    [{ traceType: 'action_approval', status: 'pending' }, 'APPROVAL_REQUEST'],
    [{ traceType: 'ACTION_APPROVAL', status: 'APPROVED' }, 'APPROVAL_RESULT'],
    [{ traceType: 'STATUS_CHANGE' }, 'STATUS'],
    [{ traceType: 'STATUS' }, 'NOTE'],
    [{ traceType: 'THOUGHT' }, 'NOTE'],
    [{ traceType: 'MODEL_EXECUTION' }, 'THOUGHT'],
    [{ traceType: 'artifact_read' }, 'TOOL_CALL'],
    [{ traceType: 'ARTIFACT_WRITE' }, 'TOOL_RESULT'],
    [{ traceType: 'MEMORY_SYNC' }, 'MEMORY_HIT'],
    [{ traceType: 'AUDIT_SYNC' }, 'MEMORY_FEEDBACK'],
    [{ traceType: 'tool_error' }, 'TOOL_ERROR'],
    [{}, 'NOTE'],
  ])('trace %j has type %s', (raw, type) => {
    expect(normalizeTrace('t1', raw, 0).type).toBe(type);
  });

  it('builds trace ids and content', () => {
    expect(normalizeTrace('t1', {}, 3)).toMatchObject({
      id: 't1-trace-3',
      content: 'Trace recorded',
    });
    expect(normalizeTrace('t1', { id: 7, toolName: 'grep' }, 0)).toMatchObject({
      id: '7',
      title: 'grep',
      content: 'grep',
    });
    const t = normalizeTrace(
      't1',
      {
        outputSummary: ' out ',
        inputSummary: '',
        errorMessage: 'err',
        metadata: { outputPreview: 5, inputPreview: ' in ' },
      },
      0,
    );
    expect(t.content).toBe('out\nerr\nin');
  });
});

describe('message cards', () => {
  const card = (event: Record<string, unknown>) => normalizeCard(S, event);

  it.each([
    [
      'approval',
      {
        eventType: 'approval_requested',
        taskId: 't',
        body: 'why',
        payload: { approval_id: ' a1 ', riskLevel: 'high', status: 'weird' },
      },
      {
        type: 'APPROVAL',
        approvalId: 'a1',
        taskId: 't',
        summary: 'why',
        risk: 'HIGH',
        status: 'PENDING',
      },
    ],
    [
      'approval without id falls through to task',
      { eventType: 'APPROVAL_REQUESTED', taskId: 't9', title: 'Need ok' },
      { type: 'TASK', taskId: 't9', title: 'Need ok' },
    ],
    [
      'source from metadata',
      {
        title: 'Ev',
        body: 'note',
        payload: { metadata: { source_id: 's1', url: 'https://x.test' } },
      },
      {
        type: 'SOURCE',
        sourceId: 's1',
        sourceTitle: 'Ev',
        sourceUrl: 'https://x.test',
        noteText: 'note',
      },
    ],
    [
      'artifact uploaded with only an id',
      { eventType: 'ARTIFACT_UPLOADED', payload: { id: 'f/1' } },
      {
        type: 'OUTPUT',
        artifactId: 'f/1',
        artifactTitle: 'Output',
        downloadUrl: `${S}/workspace/artifacts/f%2F1/download`,
        qualityReviewRequired: false,
      },
    ],
    [
      'output quality from meta',
      {
        payload: {
          artifactId: 'a',
          meta: {
            qualityStatus: 'PASS',
            qualityScore: 0.9,
            qualityReviewRequired: true,
            qualityFailedCheckKeys: ['k', 3],
          },
        },
      },
      {
        type: 'OUTPUT',
        qualityStatus: 'PASS',
        qualityScore: 0.9,
        qualityReviewRequired: true,
        qualityFailedCheckKeys: ['k'],
      },
    ],
    [
      'artifact uploaded without any id is not an output',
      { eventType: 'ARTIFACT_UPLOADED', payload: {} },
      undefined,
    ],
    [
      'handoff',
      { eventType: 'TASK_HANDOFF', actorLabel: 'Iris', title: 'Rex', body: 'because' },
      { type: 'HANDOFF', fromAgent: 'Iris', toAgent: 'Rex', reason: 'because' },
    ],
    [
      'plan by payload text',
      { eventType: 'AI_MESSAGE', payload: { proposalText: 'Step 1' } },
      { type: 'PLAN', proposalText: 'Step 1' },
    ],
    [
      'task created',
      { eventType: 'task_created', taskId: 't', payload: { metadata: { workPackageKind: 'k' } } },
      { type: 'TASK', taskId: 't', status: 'QUEUED', workPackageKind: 'k' },
    ],
    ['nothing', { eventType: 'AI_MESSAGE', body: 'hi' }, undefined],
  ])('%s', (_name, event, expected) => {
    const result = card(event);
    if (expected === undefined) expect(result).toBeUndefined();
    else expect(result).toMatchObject(expected);
  });

  it('lower-case quality statuses are not taken', () => {
    expect(card({ payload: { artifactId: 'a', qualityStatus: 'pass' } })).not.toHaveProperty(
      'qualityStatus',
    );
  });
});

describe('messages', () => {
  it.each([
    [
      { eventType: 'user_message', body: ' hi ' },
      { role: 'user', text: 'hi' },
    ],
    [
      { eventType: 'TASK_CREATED', title: 'Do it' },
      { role: 'user', text: 'Do it' },
    ],
    [
      { actorKind: 'AI_AGENT', actorLabel: 'Rex', payload: { summaryText: 'sum' } },
      { role: 'assistant', agentId: 'Rex', text: 'sum' },
    ],
    [
      { eventType: 'AI_MESSAGE', actorId: 'a9', payload: { outputText: 'out', summaryText: 5 } },
      { role: 'assistant', agentId: 'a9', text: 'out' },
    ],
    [
      { eventType: 'STATUS', title: 'Paused' },
      { role: 'system', text: 'Paused' },
    ],
  ])('%j', (event, expected) => {
    expect(normalizeMessage(S, event)).toMatchObject(expected);
  });

  it('drops an event with neither text nor card, keeps a bare source card', () => {
    expect(normalizeMessage(S, { eventType: 'AI_MESSAGE', body: '   ' })).toBeUndefined();
    expect(normalizeMessage(S, { payload: { sourceId: 's' } })).toMatchObject({
      text: '',
      card: { type: 'SOURCE', sourceTitle: 'Source' },
    });
  });

  it("marks the system's word on a failed task or a shortened reply, with the task card to retry from", () => {
    const failed = normalizeMessage(S, {
      id: 'e9',
      eventType: 'TASK_FAILED',
      actorKind: 'SYSTEM',
      actorLabel: 'Zarnu',
      taskId: 't7',
      title: 'Task failed',
      body: 'The model server refused the API key (401).',
      payload: { status: 'FAILED', errorCode: 'KEY_REFUSED' },
    });
    expect(failed).toMatchObject({
      role: 'system',
      notice: 'failure',
      agentId: 'Zarnu',
      text: 'The model server refused the API key (401).',
      card: { type: 'TASK', taskId: 't7', status: 'FAILED' },
    });
    expect(
      normalizeMessage(S, { eventType: 'MODEL_NOTICE', actorKind: 'SYSTEM', body: 'Shortened' }),
    ).toMatchObject({ role: 'system', notice: 'info' });
    expect(
      normalizeMessage(S, { eventType: 'AI_MESSAGE', actorKind: 'AI_AGENT', body: 'Hi' }),
    ).not.toHaveProperty('notice');
  });

  it.each([
    ['on the event', { streaming: true, body: 'Launch pl' }, true],
    ['in its payload', { payload: { streaming: true, status: 'IN_PROGRESS' }, body: 'Lau' }, true],
    ['cleared when done', { streaming: false, body: 'Launch plan.' }, false],
    ['not a plain true', { streaming: 'true', body: 'Launch plan.' }, false],
  ])('marks a reply the model is still writing: %s', (_, event, streaming) => {
    const message = normalizeMessage(S, {
      eventType: 'AI_MESSAGE',
      actorKind: 'AI_AGENT',
      ...event,
    });
    expect(message?.streaming === true).toBe(streaming);
  });
});

describe('members, memory and outputs', () => {
  it('session agent', () => {
    expect(normalizeSessionAgent({ id: 'a', name: 'maya', status: 'running' })).toMatchObject({
      agentId: 'a',
      avatar: 'M',
      state: 'running',
    });
    expect(normalizeSessionAgent({ currentTaskTitle: 'x' })).toMatchObject({
      name: 'AI',
      avatar: 'A',
      state: 'running',
    });
    expect(normalizeSessionAgent({ status: 'IDLE', roleTitle: 'Risk' })).toMatchObject({
      state: 'idle',
      lastGrowth: 'Risk',
    });
  });

  it.each([
    [{ memoryType: 'weird' }, { type: 'CUSTOM' }],
    [{ memoryType: 'risk' }, { type: 'RISK' }],
    [{ visibility: 'private' }, { visibility: 'PRIVATE' }],
    [{ visibility: 'TEAM' }, { visibility: 'PROJECT' }],
    [{ importanceScore: '4.5' }, { importanceScore: 4.5 }],
    [{ importanceScore: null }, { importanceScore: 0 }],
    [
      { sourceType: 'artifact', approvalStatus: 'draft' },
      { source: 'ARTIFACT', approvalStatus: 'DRAFT' },
    ],
    [{ summaryText: 'S' }, { title: 'S', summary: 'S', content: 'S' }],
    [
      {},
      {
        title: 'Memory',
        summary: 'Memory',
        content: 'Memory',
        source: 'MANUAL',
        tags: [],
        pinned: false,
      },
    ],
  ])('memory item %j', (raw, expected) => {
    expect(normalizeMemoryItem(raw)).toMatchObject(expected);
  });

  it('an importance score that is not a number is left out', () => {
    expect(normalizeMemoryItem({ importanceScore: 'high' })).not.toHaveProperty('importanceScore');
    expect(normalizeMemoryItem({})).not.toHaveProperty('importanceScore');
  });

  it('memory stats', () => {
    expect(normalizeMemoryStats(undefined)).toBeUndefined();
    expect(normalizeMemoryStats({ total: '3', pinned: null, approved: 'x' })).toEqual({
      total: 3,
      pinned: 0,
      synced: 0,
      privateCount: 0,
      pending: 0,
      draft: 0,
      rejected: 0,
      approved: 0,
    });
  });

  it('artifact', () => {
    expect(
      normalizeArtifact(
        S,
        {
          id: 'a1',
          artifactType: 'PDF',
          metadataJson: { contentKind: 'Report', analysisSummary: 'sum', isExtractedText: 'yes' },
        },
        'fallback',
      ),
    ).toMatchObject({
      sessionId: 'fallback',
      type: 'report',
      contentKind: 'Report',
      analysisSummary: 'sum',
      isExtractedText: false,
      title: 'Output',
      downloadUrl: `${S}/workspace/artifacts/a1/download`,
    });
    expect(normalizeArtifact(S, { artifactType: 'PDF', metadataJson: [] }).type).toBe('pdf');
    expect(normalizeArtifact(S, {}).type).toBe('doc');
  });
});

describe('projects and professions', () => {
  it.each([
    [{ name: 'Q3 MARKETING push' }, 'marketing'],
    [{ code: 'product-designer' }, 'product'],
    [{}, 'contract-review'],
    [undefined, 'contract-review'],
  ])('%j matches %s', (project, id) => {
    expect(matchProfession(project)).toBe(id);
  });

  it('project fallbacks', () => {
    expect(normalizeProject({ id: 'p', code: 'browser-qa' })).toMatchObject({
      id: 'p',
      name: 'Zarnu Team',
      professionId: 'browser-qa',
    });
  });

  it('catalogue holds 13 professions of four members each', () => {
    const list = ProfessionCatalogue.list();
    expect(list).toHaveLength(13);
    expect(list.every((p) => p.members.length === 4)).toBe(true);
    expect(ProfessionCatalogue.totalMembers()).toBe(52);
    expect(ProfessionCatalogue.first().id).toBe('contract-review');
    expect(ProfessionCatalogue.byId('operations-coordinator')?.members[3]).toEqual({
      id: 'reva',
      name: 'Reva',
      role: { en: 'Review', zh: '复核' },
      avatar: 'V',
    });
    expect(ProfessionCatalogue.byId('coding-assistant')?.icon).toBe('\u2328\uFE0F');
  });
});

describe('templates and language', () => {
  it('task templates', () => {
    expect(
      normalizeTaskTemplates([
        { id: 't1', estimatedCostHint: '0.25' },
        { id: 't2', name: 'N', defaultTaskType: 'RESEARCH', estimatedCostHint: 'cheap' },
        'junk',
      ]),
    ).toEqual([
      {
        id: 't1',
        title: 't1',
        category: 'Task',
        description: 'Reusable task starter',
        estimatedCostUsd: 0.25,
        estimatedDurationS: 90,
        usedCount: 0,
      },
      {
        id: 't2',
        title: 'N',
        category: 'RESEARCH',
        description: 'Reusable task starter',
        estimatedCostUsd: 0,
        estimatedDurationS: 90,
        usedCount: 0,
      },
    ]);
  });

  it('strategy templates describe themselves by group even when they carry a category', () => {
    expect(
      normalizeStrategyTemplates([{ id: 'c', category: 'Sales' }], 'Collaboration', 120)[0],
    ).toMatchObject({
      category: 'Sales',
      description: 'Collaboration template',
      estimatedDurationS: 120,
      estimatedCostUsd: 0,
    });
  });

  it.each([
    ['hello', 'en'],
    ['你好 world', 'zh'],
    ['', 'en'],
  ])('language of %j is %s', (text, language) => {
    expect(languageHint(text)).toEqual({ language, confidence: 0.8, source: 'native-client' });
  });
});
