// @vitest-environment jsdom
// Composite operations: which requests follow which answers, what counts as empty, fixed failures.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { installRecordedFetch, type RecordedFetch } from '../testing/recordedFetch';
import { WorkspaceApi as api } from './catalogue';

const S = 'https://ws.example.org';
let net: RecordedFetch;

beforeEach(() => {
  localStorage.clear();
  net = installRecordedFetch();
});
afterEach(() => net.restore());

const sent = () => net.calls.map((c) => `${c.method} ${c.path}`);
const items = (list: unknown[]) => ({ body: { success: true, data: { items: list } } });

describe('workspace overview', () => {
  it('lists archived chats and chats without status, but not deleted ones', async () => {
    net.on(
      'GET',
      '/workspace/sessions',
      items([
        { id: 'a', status: 'ARCHIVED' },
        { id: 'b', status: 'DELETED' },
        { id: 'c' },
        { id: 'd', status: 'deleted' },
      ]),
    );
    net.on('GET', '/workspace/projects', items([{ id: 'p', name: 'Designer studio' }]));
    const home = await api.workspaceHome(S);
    expect(home.sessions.map((s) => s.id)).toEqual(['a', 'c', 'd']);
    expect(home.projects).toMatchObject([{ id: 'p', professionId: 'designer' }]);
  });

  it.each([
    [
      'a group chat',
      [
        { id: 'd1', title: 'DM · A' },
        { id: 'g1', title: 'Room' },
      ],
      'g1',
    ],
    [
      'only direct chats',
      [
        { id: 'd1', title: 'DM · A' },
        { id: 'd2', title: 'DM · B' },
      ],
      'd1',
    ],
  ])('ensureQuickdropSession picks %s', async (_name, sessions, id) => {
    net.on('GET', '/workspace/sessions', items(sessions));
    expect(await api.ensureQuickdropSession(S)).toBe(id);
    expect(sent()).toEqual(['GET /workspace/sessions?limit=80&slim=true&withTotal=false']);
  });

  it('ensureQuickdropSession creates a contract-review project and uses its first chat', async () => {
    net.on('GET', '/workspace/projects', items([]));
    net.on('POST', '/workspace/projects', {
      body: { id: 'p', sessions: [{ id: 'first' }, { id: 'x' }] },
    });
    expect(await api.ensureQuickdropSession(S)).toBe('first');
    expect(net.calls[2].json).toEqual({ professionIds: ['contract-review'] });
  });

  it('ensureQuickdropSession creates the command room in the first project', async () => {
    net.on('GET', '/workspace/projects', items([{ id: 'p1' }, { id: 'p2' }]));
    net.on('POST', '/workspace/sessions', { body: { id: 'room' } });
    expect(await api.ensureQuickdropSession(S)).toBe('room');
    expect(net.calls.at(-1)?.json).toEqual({
      projectId: 'p1',
      title: 'Operations command room',
      sessionMode: 'CHAT',
    });
  });

  it('ensureQuickdropSession fails when no project can be had', async () => {
    net.on('GET', '/workspace/projects', items([]));
    net.on('POST', '/workspace/projects', { body: {} });
    await expect(api.ensureQuickdropSession(S)).rejects.toThrow('No workspace project available');
  });
});

describe('chat detail and tasks', () => {
  it('drops events without text or card and sorts by time, ties in server order', async () => {
    net.on('GET', '/workspace/sessions/s1', { body: { id: 's1', title: 'Room' } });
    net.on(
      'GET',
      '/workspace/sessions/s1/events',
      items([
        { id: 'late', body: 'c', createdAt: '2026-01-01T10:00:02.000Z' },
        { id: 'empty', eventType: 'AI_MESSAGE', createdAt: '2026-01-01T10:00:00.000Z' },
        { id: 'tie1', body: 'a', createdAt: '2026-01-01T10:00:01.000Z' },
        { id: 'tie2', body: 'b', createdAt: '2026-01-01T10:00:01.000Z' },
      ]),
    );
    const detail = await api.sessionDetail(S, 's1');
    expect(detail.session.name).toBe('Room');
    expect(detail.messages.map((m) => m.id)).toEqual(['tie1', 'tie2', 'late']);
  });

  it('names each task after the chat member and leaves archived members out', async () => {
    net.on(
      'GET',
      '/workspace/sessions/s1/tasks',
      items([
        { id: 't1', sessionAgentId: 'm1', status: 'in_progress' },
        { id: 't2', sessionAgentId: 'm2' },
      ]),
    );
    net.on(
      'GET',
      '/workspace/sessions/s1/session-agents',
      items([
        { id: 'm1', name: 'Rex' },
        { id: 'm2', name: 'Old', status: 'archived' },
      ]),
    );
    const tasks = await api.listTasks(S, 's1');
    expect(tasks.map((t) => [t.id, t.agent, t.status])).toEqual([
      ['t1', 'Rex', 'RUNNING'],
      ['t2', undefined, 'QUEUED'],
    ]);
  });

  it('an audit counts failed trace and hand-off reads as empty', async () => {
    net.on('GET', '/workspace/tasks/t1', { body: { id: 't1', title: 'T' } });
    net.on('GET', '/workspace/tasks/t1/traces', { status: 500 });
    net.on('GET', '/workspace/tasks/t1/handoffs', items([{ id: 'h' }]));
    const audit = await api.taskAudit(S, 't1');
    expect(audit.traces).toEqual([]);
    expect(audit.handoffs).toMatchObject([{ id: 'h', status: 'PENDING', title: 'AI handoff' }]);
    expect(audit.summary).toEqual({
      totalTraces: 0,
      approvalsCount: 0,
      memoryHits: 0,
      toolCallsCount: 0,
      handoffCount: 1,
    });
  });

  it('an audit summary counts trace kinds', async () => {
    net.on(
      'GET',
      '/workspace/tasks/t1/traces',
      items([
        { traceType: 'ACTION_APPROVAL', status: 'PENDING' },
        { traceType: 'TOOL_CALL' },
        { traceType: 'ARTIFACT_WRITE' },
        { traceType: 'MEMORY_SYNC' },
        { traceType: 'NOTE' },
      ]),
    );
    const audit = await api.taskAudit(S, 't1');
    expect(audit.summary).toMatchObject({
      totalTraces: 5,
      approvalsCount: 1,
      memoryHits: 1,
      toolCallsCount: 2,
    });
    expect(audit.traces[4].id).toBe('t1-trace-4');
  });

  it('the session agent list counts a failure as empty', async () => {
    net.on('GET', '/workspace/sessions/s1/session-agents', { status: 500 });
    expect(await api.agentBoard(S, 's1')).toEqual([]);
  });

  it('the chat itself failing fails the detail', async () => {
    net.on('GET', '/workspace/sessions/s1', { status: 404 });
    await expect(api.sessionDetail(S, 's1')).rejects.toMatchObject({ status: 404 });
  });
});

describe('templates', () => {
  beforeEach(() => {
    net.on('GET', '/workspace/projects', items([{ id: 'p1', name: 'Proposal-Writer crew' }]));
    net.on('POST', '/workspace/sessions', { body: { id: 'new' } });
    net.on(
      'GET',
      '/workspace/templates',
      items([{ id: 'task-t', name: 'Brief', defaultTaskType: 'DOC' }]),
    );
    net.on('GET', '/workspace/collaboration-templates', items([{ id: 'both' }]));
    net.on('GET', '/workspace/approval-strategy-templates', {
      body: [{ id: 'both' }, { id: 'appr' }],
    });
    net.on('POST', '/workspace/tasks', { body: { id: 'task-1' } });
  });

  it('lists task templates, then collaboration, then approval templates', async () => {
    const list = await api.listTemplates(S);
    expect(list.map((t) => [t.id, t.category, t.estimatedDurationS])).toEqual([
      ['task-t', 'DOC', 90],
      ['both', 'Collaboration', 120],
      ['both', 'Approval', 30],
      ['appr', 'Approval', 30],
    ]);
  });

  it('a failing list counts as empty', async () => {
    net.on('GET', '/workspace/templates', { status: 500 });
    expect((await api.listTemplates(S)).map((t) => t.id)).toEqual(['both', 'both', 'appr']);
  });

  it('three failing lists are a failure, not an empty result', async () => {
    net.on('GET', '/workspace/templates', { status: 503 });
    net.on('GET', '/workspace/collaboration-templates', { status: 500 });
    net.on('GET', '/workspace/approval-strategy-templates', { status: 500 });
    await expect(api.listTemplates(S)).rejects.toMatchObject({
      name: 'ApiRequestError',
      status: 503,
    });
  });

  it('a collaboration template that is also an approval strategy applies the collaboration only', async () => {
    expect(await api.useTemplate(S, 'both')).toEqual({ sessionId: 'new', projectId: 'p1' });
    expect(sent().filter((s) => s.startsWith('POST'))).toEqual([
      'POST /workspace/sessions',
      'POST /workspace/sessions/new/collaboration-template/apply',
    ]);
    expect(net.calls[1].json).toEqual({
      projectId: 'p1',
      title: 'Template session',
      templateId: 'both',
      sessionMode: 'CHAT',
    });
  });

  it('an approval strategy is applied without replacing', async () => {
    await api.useTemplate(S, 'appr', { title: 'Mine' });
    expect(net.calls.at(-1)).toMatchObject({
      path: '/workspace/sessions/new/approval-strategy-template/apply',
      json: { templateId: 'appr' },
    });
  });

  it('a task template gets the profession collaboration template and a task', async () => {
    net.on('POST', '/workspace/sessions/new/collaboration-template/apply', { status: 500 });
    expect(await api.useTemplate(S, 'task-t', { templateInputs: { a: 1 } })).toEqual({
      sessionId: 'new',
      projectId: 'p1',
      taskId: 'task-1',
    });
    const posts = net.calls.filter((c) => c.method === 'POST');
    expect(posts[1].json).toEqual({ templateId: 'proposal-delivery-team', replaceExisting: true });
    expect(posts[2].json).toEqual({
      sessionId: 'new',
      title: 'Brief',
      taskType: 'DOC',
      inputText: 'Brief',
      mode: 'QUALITY',
      templateId: 'task-t',
      templateInputs: { a: 1 },
      memoryPolicy: { useSessionMemory: true, useProjectMemory: true, maxProjectMemoryItems: 6 },
    });
  });

  it('an unknown template leaves the new chat as it is', async () => {
    expect(await api.useTemplate(S, 'nope')).toEqual({ sessionId: 'new', projectId: 'p1' });
  });

  it('without any project it fails before creating anything', async () => {
    net.on('GET', '/workspace/projects', items([]));
    await expect(api.useTemplate(S, 'both')).rejects.toThrow('PROJECT_REQUIRED_FOR_TEMPLATE');
    expect(sent()).toEqual(['GET /workspace/projects']);
  });
});

describe('fixed failures before any request', () => {
  it.each([
    [
      'write-memory without project',
      () => api.messageAction(S, 'm', 'write-memory', { text: 'x' }),
      'PROJECT_AND_TEXT_REQUIRED_FOR_MEMORY',
    ],
    [
      'advance without text',
      () => api.messageAction(S, 'm', 'advance', { sessionId: 's', text: '  ' }),
      'SESSION_AND_TEXT_REQUIRED_FOR_MESSAGE_ACTION',
    ],
    [
      'action on a context that is not an object',
      () => api.messageAction(S, 'm', 'advance', 'text'),
      'SESSION_AND_TEXT_REQUIRED_FOR_MESSAGE_ACTION',
    ],
    [
      'source save without project',
      () => api.sourceAction(S, 's', 'save', {}),
      'PROJECT_REQUIRED_FOR_SOURCE_SAVE',
    ],
    [
      'source action without chat',
      () => api.sourceAction(S, 's', 'cite', { projectId: 'p' }),
      'SESSION_REQUIRED_FOR_SOURCE_ACTION',
    ],
    [
      'memory of spaces',
      () => api.createMemoryItem(S, 'p', { text: '   ' }),
      'MEMORY_SUMMARY_REQUIRED',
    ],
  ])('%s', async (_name, run, message) => {
    await expect(run()).rejects.toThrow(message);
    expect(net.calls).toEqual([]);
  });

  it('source action: a failed chat lookup leaves the project empty', async () => {
    net.on('GET', '/workspace/sessions/s1', { status: 500 });
    await expect(api.sourceAction(S, 'src', 'save', { sessionId: 's1' })).rejects.toThrow(
      'PROJECT_REQUIRED_FOR_SOURCE_SAVE',
    );
  });
});

describe('project memory and company goals', () => {
  it('a long memory text is cut for title and summary only', async () => {
    const text = 'x'.repeat(5000);
    await api.createMemoryItem(S, 'p', { text });
    expect(net.calls[0].json).toMatchObject({
      title: 'x'.repeat(160),
      content: text,
      summaryText: 'x'.repeat(4000),
      memoryType: 'FACT',
      visibility: 'PROJECT',
      tags: ['native-client'],
    });
  });

  it('companyGoals reads the stored profile of the requested project', async () => {
    net.on('GET', '/workspace/projects', items([{ id: 'p1' }, { id: 'p2', name: 'Marketing' }]));
    net.on(
      'GET',
      '/workspace/projects/p2/memory-items',
      items([
        { title: 'Other', content: '{}' },
        {
          title: 'x',
          tags: ['zarnu-company-profile'],
          content: '',
          summaryText: JSON.stringify({ vision: 'Stored', values: [] }),
        },
      ]),
    );
    expect(await api.companyGoals(S, 'p2')).toMatchObject({ vision: 'Stored' });
    expect(net.calls[1].path).toBe(
      '/workspace/projects/p2/memory-items?q=Zarnu+company+profile&limit=20',
    );
  });

  it.each([
    [
      'a vision that is not a text',
      items([
        { title: 'Zarnu company profile', content: JSON.stringify({ vision: 1, values: [] }) },
      ]),
    ],
    ['a failed search', { status: 500 }],
  ])('companyGoals falls back to the default profile on %s', async (_name, reply) => {
    net.on('GET', '/workspace/projects', items([{ id: 'p2', name: 'Marketing' }]));
    net.on('GET', '/workspace/projects/p2/memory-items', reply);
    expect((await api.companyGoals(S, 'p2')).vision).toBe(
      'Strategy · Copy · Designer · Analyst · 策略 · 文案 · 设计 · 分析',
    );
  });

  it('companyGoals without projects gives the general default', async () => {
    expect((await api.companyGoals(S)).vision).toMatch(/^Turn chat into a modular AI workforce/);
  });

  it('saveCompanyGoals creates the item when none is stored', async () => {
    net.on('GET', '/workspace/projects', items([{ id: 'p1' }]));
    const saved = await api.saveCompanyGoals(S, {
      vision: '',
      mission: 'm',
      values: [],
      priorities: [{ id: '', title: 'A', status: 'soon' as 'now' }],
      goals: [],
    });
    expect(saved.vision).toBe('Turn chat into an AI team');
    const post = net.calls.at(-1);
    expect(post?.method).toBe('POST');
    expect(post?.path).toBe('/workspace/projects/p1/memory-items');
    const json = JSON.stringify(saved, null, 2);
    expect(post?.json).toEqual({
      title: 'Zarnu company profile',
      content: json,
      summaryText: json,
      memoryType: 'DECISION',
      visibility: 'PROJECT',
      tags: ['zarnu', 'zarnu-company-profile'],
      pinned: true,
      importanceScore: 5,
    });
    expect(saved.priorities[0]).toEqual({ id: 'p1', title: 'A', status: 'next' });
  });

  it('saveCompanyGoals patches the stored item of the given project', async () => {
    net.on('GET', '/workspace/projects', items([{ id: 'p1' }]));
    net.on(
      'GET',
      '/workspace/projects/p9/memory-items',
      items([{ id: 'mem 1', title: 'Zarnu company profile' }]),
    );
    await api.saveCompanyGoals(S, {
      projectId: 'p9',
      vision: 'v',
      mission: '',
      values: [],
      priorities: [],
      goals: [],
    });
    expect(net.calls.at(-1)).toMatchObject({
      method: 'PATCH',
      path: '/workspace/memory-items/mem%201',
    });
  });

  it('saveCompanyGoals without a project fails', async () => {
    await expect(
      api.saveCompanyGoals(S, { vision: 'v', mission: '', values: [], priorities: [], goals: [] }),
    ).rejects.toThrow('PROJECT_REQUIRED_FOR_COMPANY_PROFILE');
  });
});

describe('approvals and derived views', () => {
  const approvals = [
    { id: 'a1', status: 'PENDING', summary: 'Send mail', context: 'ctx', createdAt: 't1' },
    { id: 'a2', status: 'pending' },
    { id: 'a3', status: 'APPROVED' },
    { id: 'a4', status: 'PENDING' },
  ];

  it('covers only the first project', async () => {
    net.on('GET', '/workspace/projects', items([{ id: 'p1' }, { id: 'p2' }]));
    net.on('GET', '/workspace/projects/p1/action-approvals', items(approvals));
    expect(await api.listApprovals(S)).toHaveLength(4);
    expect(sent()).toEqual([
      'GET /workspace/projects',
      'GET /workspace/projects/p1/action-approvals',
    ]);
  });

  it('a known project id saves the project lookup', async () => {
    net.on('GET', '/workspace/projects/p9/action-approvals', items(approvals));
    expect(await api.listApprovals(S, 'p9')).toHaveLength(4);
    expect(await api.listApprovals(S, null)).toEqual([]);
    expect(sent()).toEqual(['GET /workspace/projects/p9/action-approvals']);
  });

  it('no project means no approvals and no second request', async () => {
    expect(await api.listApprovals(S)).toEqual([]);
    expect(sent()).toEqual(['GET /workspace/projects']);
  });

  it('notifications and reminders count exactly "PENDING"', async () => {
    net.on('GET', '/workspace/projects', items([{ id: 'p1' }]));
    net.on('GET', '/workspace/projects/p1/action-approvals', items(approvals));
    expect(await api.notifications(S)).toEqual([
      { id: 'a1', title: 'Send mail', body: 'ctx', read: false, createdAt: 't1', kind: 'APPROVAL' },
      { id: 'a4', title: 'Approval needed', read: false, createdAt: '', kind: 'APPROVAL' },
    ]);
    expect(await api.reminders(S)).toEqual([
      { id: 'pending-approvals', kind: 'PENDING', count: 2, message: '2 approvals waiting' },
    ]);
  });

  it.each([
    [[{ status: 'PENDING' }], '1 approval waiting'],
    [[{ status: 'PENDING' }, { status: 'PENDING' }, { status: 'PENDING' }], '3 approvals waiting'],
  ])('reminder text for %j', async (list, message) => {
    net.on('GET', '/workspace/projects', items([{ id: 'p1' }]));
    net.on('GET', '/workspace/projects/p1/action-approvals', items(list));
    expect((await api.reminders(S))[0].message).toBe(message);
  });

  it('failures count as empty for notifications, reminders and usage', async () => {
    net.on('GET', '/workspace/projects', { status: 500 });
    net.on('GET', '/workspace/usage/summary', { status: 500 });
    expect(await api.notifications(S)).toEqual([]);
    expect(await api.reminders(S)).toEqual([]);
    expect(await api.usageSummary(S)).toEqual({ tokensMonth: 0 });
  });

  it('reports and team pulse come from the recent tasks', async () => {
    net.on('GET', '/workspace/home', {
      body: {
        recentTasks: [
          { id: 't1', title: 'Audit', status: 'IN_PROGRESS', inputText: 'in', updatedAt: 'u' },
          { id: 't2', status: 'done', finishedAt: 'f' },
        ],
      },
    });
    expect(await api.reports(S)).toEqual([
      { id: 't1', taskId: 't1', title: 'Audit', summary: 'in', createdAt: 'u' },
      { id: 't2', taskId: 't2', title: 'Task update', summary: 'done', createdAt: 'f' },
    ]);
    expect(await api.neuralOverview(S)).toEqual({
      bossPulse: 'Audit',
      unreadSignals: 1,
      signalsToday: 2,
      pulseMemoryCount: 0,
    });
  });

  it('usage reads monthTokens', async () => {
    net.on('GET', '/workspace/usage/summary', { body: { monthTokens: 1234 } });
    expect(await api.usageSummary(S)).toEqual({ tokensMonth: 1234 });
  });
});

describe('uploadArtifactFile', () => {
  it('posts the multipart parts in order with the tokens', async () => {
    localStorage.setItem('zarnu_auth_token', 'tok');
    localStorage.setItem('zarnu_csrf_token', 'c');
    net.on('POST', '/workspace/artifacts/upload', { body: { data: { id: 'f1', name: 'a.txt' } } });
    const result = await api.uploadArtifactFile(
      S,
      { content: 'hello', name: 'a.txt' },
      { projectId: 'p1', taskId: 't1' },
    );
    const call = net.calls[0];
    expect(call.headers).toEqual({ Authorization: 'Bearer tok', 'X-CSRF-Token': 'c' });
    expect(call.credentials).toBe('include');
    const form = call.rawBody as FormData;
    expect([...form.keys()]).toEqual(['file', 'projectId', 'taskId', 'role']);
    expect((form.get('file') as File).name).toBe('a.txt');
    expect(form.get('role')).toBe('INPUT');
    expect(result).toMatchObject({
      ok: true,
      fileId: 'f1',
      name: 'a.txt',
      url: `${S}/workspace/artifacts/f1/download`,
      artifact: { sessionId: '' },
    });
  });

  it.each([
    ['no id on success', { status: 201, body: { data: {} } }, 'UPLOAD_FAILED_201'],
    ['a text error', { status: 413, body: { error: 'TOO_LARGE' } }, 'TOO_LARGE'],
    ['an error object', { status: 400, body: { error: { message: 'Bad type' } } }, 'Bad type'],
    ['no body', { status: 502 }, 'UPLOAD_FAILED_502'],
  ])('%s fails with %s', async (_name, reply, message) => {
    net.on('POST', '/workspace/artifacts/upload', reply);
    await expect(
      api.uploadArtifactFile(S, { content: 'x', name: 'x' }, { projectId: 'p', sessionId: 's' }),
    ).rejects.toThrow(message);
  });

  it('a 401 from a non-local server signs out', async () => {
    localStorage.setItem('zarnu_auth_token', 'tok');
    net.on('POST', '/workspace/artifacts/upload', { status: 401 });
    await expect(
      api.uploadArtifactFile(S, { content: 'x', name: 'x' }, { projectId: 'p' }),
    ).rejects.toMatchObject({ name: 'AuthRequiredError' });
    expect(localStorage.getItem('zarnu_auth_token')).toBeNull();
  });

  it('a 401 from a local server signs in again and uploads once more', async () => {
    let attempts = 0;
    net.on('POST', '/workspace/artifacts/upload', () =>
      ++attempts === 1 ? { status: 401 } : { body: { id: 'f2' } },
    );
    net.on('POST', '/auth/login', { body: { token: 'fresh' } });
    localStorage.setItem('zarnu_auth_token', 'stale');
    const result = await api.uploadArtifactFile(
      'http://localhost:8080',
      { content: 'x', name: 'x' },
      { projectId: 'p' },
    );
    expect(result.fileId).toBe('f2');
    expect(sent()).toEqual([
      'POST /workspace/artifacts/upload',
      'POST /auth/login',
      'POST /workspace/artifacts/upload',
    ]);
    expect(net.calls[2].headers.Authorization).toBe('Bearer fresh');
  });
});

describe('updateSessionMemory', () => {
  const path = '/workspace/sessions/s1/memory';
  const addFact = (fact: string) => (memory: { confirmedFacts?: unknown[] }) => ({
    confirmedFacts: [...(memory.confirmedFacts ?? []), fact],
  });

  it('writes conditionally on the revision read, and re-applies the change once after a conflict', async () => {
    // Another writer gets in between our first read and our write.
    let stored = { revision: 4, confirmedFacts: ['a'] };
    let reads = 0;
    net.on('GET', path, () => {
      const answer = { body: { success: true, data: stored } };
      if (reads === 0) stored = { revision: 5, confirmedFacts: ['a', 'theirs'] };
      reads += 1;
      return answer;
    });
    net.on('PATCH', path, (req) =>
      req.headers['If-Match'] === `"${stored.revision}"`
        ? { body: { success: true, data: req.json } }
        : { status: 412, body: { success: false, error: 'MEMORY_CHANGED', message: 'changed' } },
    );

    await api.updateSessionMemory(S, 's1', addFact('ours'));
    const writes = net.calls.filter((c) => c.method === 'PATCH');
    expect(writes.map((w) => w.headers['If-Match'])).toEqual(['"4"', '"5"']);
    expect(writes[1].json).toEqual({ confirmedFacts: ['a', 'theirs', 'ours'] });
  });

  it('gives up after the second conflict with the server error', async () => {
    let revision = 0;
    net.on('GET', path, () => ({ body: { success: true, data: { revision: (revision += 1) } } }));
    net.on('PATCH', path, { status: 412, body: { success: false, error: 'MEMORY_CHANGED' } });
    await expect(api.updateSessionMemory(S, 's1', addFact('x'))).rejects.toMatchObject({
      status: 412,
    });
    expect(net.calls.filter((c) => c.method === 'PATCH')).toHaveLength(2);
  });

  it('sends the plain PATCH of old to a server without revisions, and does not retry it', async () => {
    net.on('GET', path, { body: { success: true, data: { confirmedFacts: [] } } });
    net.on('PATCH', path, { status: 409, body: { success: false, error: 'CONFLICT' } });
    await expect(api.updateSessionMemory(S, 's1', addFact('x'))).rejects.toMatchObject({
      status: 409,
    });
    const writes = net.calls.filter((c) => c.method === 'PATCH');
    expect(writes).toHaveLength(1);
    expect(writes[0].headers['If-Match']).toBeUndefined();
    expect(writes[0].json).toEqual({ confirmedFacts: ['x'] });
  });
});

describe('polled reads', () => {
  it('hand back the same records while an answer is unchanged, and new ones once it changes', async () => {
    const event = (id: string, body: string) => ({
      id,
      body,
      createdAt: '2026-01-01T10:00:00.000Z',
    });
    net.on('GET', '/workspace/sessions/s9', { body: { id: 's9', title: 'Room' } });
    net.on('GET', '/workspace/sessions/s9/events', items([event('e1', 'hello')]));
    net.on('GET', '/workspace/sessions/s9/tasks', items([{ id: 't1', sessionAgentId: 'm1' }]));
    const members = Promise.resolve([{ id: 'm1', name: 'Rex' }]);

    const first = await api.sessionDetail(S, 's9');
    const again = await api.sessionDetail(S, 's9');
    expect(again.messages).toBe(first.messages);
    const tasks = await api.listTasks(S, 's9', members);
    expect(await api.listTasks(S, 's9', members)).toBe(tasks);
    expect(tasks[0].agent).toBe('Rex');

    net.on(
      'GET',
      '/workspace/sessions/s9/events',
      items([event('e1', 'hello'), event('e2', 'hi')]),
    );
    const changed = await api.sessionDetail(S, 's9');
    expect(changed.messages.map((m) => m.text)).toEqual(['hello', 'hi']);
    // Another member list names the same tasks afresh.
    const renamed = await api.listTasks(S, 's9', Promise.resolve([{ id: 'm1', name: 'Ada' }]));
    expect(renamed[0].agent).toBe('Ada');

    // A failed read is never handed back later.
    net.on('GET', '/workspace/sessions/s9/events', { status: 500, body: { error: 'down' } });
    await expect(api.sessionDetail(S, 's9')).rejects.toMatchObject({ status: 500 });
  });
});
