// @vitest-environment jsdom
// The request each operation sends (method, path with query, JSON body), against a recorded fetch.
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

interface Sent {
  method: string;
  path: string;
  json?: unknown;
}

const hint = (language: 'en' | 'zh') => ({ language, confidence: 0.8, source: 'native-client' });

const cases: [string, () => Promise<unknown>, Sent[]][] = [
  [
    'workspaceBootstrap',
    () => api.workspaceBootstrap(S),
    [{ method: 'GET', path: '/workspace/bootstrap' }],
  ],
  ['bootstrap', () => api.bootstrap(S), [{ method: 'GET', path: '/workspace/bootstrap' }]],
  [
    'workspaceHome',
    () => api.workspaceHome(S),
    [
      { method: 'GET', path: '/workspace/projects' },
      { method: 'GET', path: '/workspace/sessions?limit=80&slim=true&withTotal=false' },
    ],
  ],
  [
    'workspaceHome with a kept project list',
    () => api.workspaceHome(S, Promise.resolve([])),
    [{ method: 'GET', path: '/workspace/sessions?limit=80&slim=true&withTotal=false' }],
  ],
  [
    'sessionDetail with a kept chat record',
    () => api.sessionDetail(S, 's1', Promise.resolve({ id: 's1' })),
    [{ method: 'GET', path: '/workspace/sessions/s1/events?limit=80' }],
  ],
  [
    'sessionDetail',
    () => api.sessionDetail(S, 's/1'),
    [
      { method: 'GET', path: '/workspace/sessions/s%2F1' },
      { method: 'GET', path: '/workspace/sessions/s%2F1/events?limit=80' },
    ],
  ],
  [
    'sessionSettings',
    () => api.sessionSettings(S, 's1'),
    [
      { method: 'GET', path: '/workspace/sessions/s1' },
      { method: 'GET', path: '/workspace/sessions/s1/session-agents' },
    ],
  ],
  [
    'updateSession',
    () => api.updateSession(S, 's1', { pinned: true }),
    [{ method: 'PATCH', path: '/workspace/sessions/s1', json: { pinned: true } }],
  ],
  [
    'openDirectSession without project',
    () =>
      api.openDirectSession(S, {
        name: 'Rex',
        roleTitle: 'Risk',
        responsibility: 'r',
        memberId: 'm',
      }),
    [
      {
        method: 'POST',
        path: '/workspace/direct-session',
        json: { memberId: 'm', name: 'Rex', roleTitle: 'Risk', responsibility: 'r' },
      },
    ],
  ],
  [
    'agentBoard',
    () => api.agentBoard(S, 's1'),
    [{ method: 'GET', path: '/workspace/sessions/s1/session-agents' }],
  ],
  [
    'addSessionAgent',
    () =>
      api.addSessionAgent(S, 's1', {
        name: 'N',
        roleTitle: 'R',
        responsibility: 'x',
        skillPackageIds: ['k'],
      }),
    [
      {
        method: 'POST',
        path: '/workspace/sessions/s1/session-agents',
        json: { name: 'N', roleTitle: 'R', responsibility: 'x', skillPackageIds: ['k'] },
      },
    ],
  ],
  [
    'updateSessionAgent',
    () => api.updateSessionAgent(S, 'a 1', { status: 'ARCHIVED' }),
    [{ method: 'PATCH', path: '/workspace/session-agents/a%201', json: { status: 'ARCHIVED' } }],
  ],
  [
    'sessionWorkflow',
    () => api.sessionWorkflow(S, 's1'),
    [{ method: 'GET', path: '/workspace/sessions/s1/workflow-config' }],
  ],
  [
    'saveSessionWorkflow',
    () => api.saveSessionWorkflow(S, 's1', { entryNodeKey: 'a', workflowNodes: [] }),
    [
      {
        method: 'PATCH',
        path: '/workspace/sessions/s1/workflow-config',
        json: { entryNodeKey: 'a', workflowNodes: [] },
      },
    ],
  ],
  [
    'applyRecommendedWorkflow',
    () => api.applyRecommendedWorkflow(S, 's1', 'tpl'),
    [
      {
        method: 'POST',
        path: '/workspace/sessions/s1/collaboration-template/apply',
        json: { templateId: 'tpl', replaceExisting: true },
      },
      { method: 'GET', path: '/workspace/sessions/s1/workflow-config' },
    ],
  ],
  [
    'listTemplates',
    () => api.listTemplates(S),
    [
      { method: 'GET', path: '/workspace/templates' },
      { method: 'GET', path: '/workspace/collaboration-templates' },
      { method: 'GET', path: '/workspace/approval-strategy-templates' },
    ],
  ],
  [
    'listTasks',
    () => api.listTasks(S, 's1'),
    [
      { method: 'GET', path: '/workspace/sessions/s1/tasks?limit=30&order=desc' },
      { method: 'GET', path: '/workspace/sessions/s1/session-agents' },
    ],
  ],
  [
    'listTasks with a kept member list',
    () => api.listTasks(S, 's1', Promise.resolve([])),
    [{ method: 'GET', path: '/workspace/sessions/s1/tasks?limit=30&order=desc' }],
  ],
  ['listTasks without chat', () => api.listTasks(S, null), []],
  [
    'taskAudit',
    () => api.taskAudit(S, 't1'),
    [
      { method: 'GET', path: '/workspace/tasks/t1' },
      { method: 'GET', path: '/workspace/tasks/t1/traces' },
      { method: 'GET', path: '/workspace/tasks/t1/handoffs' },
    ],
  ],
  [
    'retryTask',
    () => api.retryTask(S, 't1'),
    [{ method: 'POST', path: '/workspace/tasks/t1/retry', json: {} }],
  ],
  [
    'sendMessage with empty text and attachments',
    () =>
      api.sendMessage(S, 's1', {
        text: '  ',
        attachments: [{ fileId: 'f1' }, { fileId: '' }, { fileId: 'f2' }],
      }),
    [
      {
        method: 'POST',
        path: '/workspace/tasks',
        json: {
          sessionId: 's1',
          title: 'Native client message',
          taskType: 'CHAT',
          inputText: '',
          artifactIds: ['f1', 'f2'],
          mode: 'FAST',
          requireConfirmation: false,
          chatScope: 'SESSION',
          recipientMode: 'ALL',
          languageHint: hint('en'),
        },
      },
    ],
  ],
  [
    'sendQuickMessage to one member with a work package',
    () =>
      api.sendQuickMessage(S, 's1', {
        text: ' 请审查 ',
        itemIds: ['i1'],
        sessionAgentId: 'a1',
        workPackageKind: ' human_confirm ',
        requireConfirmation: false,
      }),
    [
      {
        method: 'POST',
        path: '/workspace/tasks',
        json: {
          sessionId: 's1',
          sessionAgentId: 'a1',
          title: '请审查',
          taskType: 'CHAT',
          inputText: '请审查',
          artifactIds: ['i1'],
          mode: 'FAST',
          requireConfirmation: true,
          chatScope: 'DIRECT',
          recipientMode: 'MENTIONED',
          languageHint: hint('zh'),
          workPackageHint: { kind: 'human_confirm', source: 'native-composer', selectedBy: 'user' },
        },
      },
    ],
  ],
  [
    'messageAction write-memory for one agent',
    () =>
      api.messageAction(S, 'm1', 'write-memory', {
        text: ' Remember the deadline ',
        projectId: 'p1',
        sessionId: 's1',
        scope: 'AGENT',
        agentId: 'a1',
        taskId: 7,
      }),
    [
      {
        method: 'POST',
        path: '/workspace/projects/p1/memory-items',
        json: {
          title: 'Remember the deadline',
          content: 'Remember the deadline',
          summaryText: 'Remember the deadline',
          memoryType: 'FACT',
          visibility: 'PRIVATE',
          sourceSessionId: 's1',
          tags: ['zarnu', 'message-action', 'native-client'],
          metadata: { source: 'message-action', sourceMessageId: 'm1', relatedAgentId: 'a1' },
        },
      },
    ],
  ],
  [
    'messageAction handle-block',
    () =>
      api.messageAction(S, 'm1', 'handle-block', {
        text: 'x'.repeat(40),
        sessionId: 's1',
        intent: 'needs_confirmation',
      }),
    [
      {
        method: 'POST',
        path: '/workspace/tasks',
        json: {
          sessionId: 's1',
          taskType: 'CHAT',
          title: `Needs confirmation: ${'x'.repeat(28)}`,
          inputText: 'x'.repeat(40),
          artifactIds: [],
          mode: 'QUALITY',
          requireConfirmation: true,
          chatScope: 'SESSION',
          recipientMode: 'ALL',
          languageHint: hint('en'),
          workPackageHint: {
            kind: 'confirmation',
            source: 'native-message-context-menu',
            sourceMessageId: 'm1',
            intent: 'needs_confirmation',
          },
        },
      },
    ],
  ],
  [
    'sourceAction summarize looks up the project of the chat',
    () =>
      api.sourceAction(S, 'src', 'summarize', {
        sessionId: 's1',
        title: ' Report ',
        url: ' https://r.test/a ',
      }),
    [
      { method: 'GET', path: '/workspace/sessions/s1' },
      {
        method: 'POST',
        path: '/workspace/tasks',
        json: {
          sessionId: 's1',
          taskType: 'CHAT',
          title: 'summarize: Report',
          inputText:
            'Summarize this source into a tight brief with bullets and next actions.\n\nReport\nhttps://r.test/a',
          artifactIds: [],
          mode: 'QUALITY',
          requireConfirmation: false,
          chatScope: 'SESSION',
          recipientMode: 'ALL',
          languageHint: hint('en'),
          workPackageHint: {
            kind: 'source-summarize',
            source: 'native-source-card',
            sourceId: 'src',
            sourceUrl: 'https://r.test/a',
          },
        },
      },
    ],
  ],
  [
    'sourceAction save',
    () => api.sourceAction(S, 'src', 'save', { projectId: 'p1' }),
    [
      {
        method: 'POST',
        path: '/workspace/projects/p1/memory-items',
        json: {
          title: 'src',
          content: 'src',
          summaryText: 'src',
          memoryType: 'FACT',
          visibility: 'PROJECT',
          tags: ['zarnu', 'source-card', 'native-client'],
          metadata: { source: 'source-card', sourceId: 'src' },
        },
      },
    ],
  ],
  [
    'sessionMemory',
    () => api.sessionMemory(S, 's1'),
    [{ method: 'GET', path: '/workspace/sessions/s1/memory' }],
  ],
  [
    'patchSessionMemory',
    () =>
      api.patchSessionMemory(S, 's1', {
        summaryText: 's',
        confirmedFacts: [],
        openQuestions: [],
        preferredStyle: {},
      }),
    [
      {
        method: 'PATCH',
        path: '/workspace/sessions/s1/memory',
        json: { summaryText: 's', confirmedFacts: [], openQuestions: [], preferredStyle: {} },
      },
    ],
  ],
  [
    'postSessionToolResult',
    () => api.postSessionToolResult(S, 's1', { title: 't', status: 'SUCCESS' }),
    [
      {
        method: 'POST',
        path: '/workspace/sessions/s1/tool-result',
        json: { title: 't', status: 'SUCCESS' },
      },
    ],
  ],
  // ---- resources
  [
    'listMemoryItems with visibility',
    () => api.listMemoryItems(S, 'p1', { visibility: 'PRIVATE' }),
    [{ method: 'GET', path: '/workspace/projects/p1/memory-items?limit=30&visibility=PRIVATE' }],
  ],
  ['listMemoryItems without project', () => api.listMemoryItems(S, null), []],
  [
    'deleteMemoryItem',
    () => api.deleteMemoryItem(S, 'm1'),
    [{ method: 'DELETE', path: '/workspace/memory-items/m1' }],
  ],
  [
    'listArtifacts',
    () => api.listArtifacts(S, { sessionId: 's1', projectId: 'p1', limit: 5 }),
    [{ method: 'GET', path: '/workspace/artifacts?limit=5&sessionId=s1&projectId=p1' }],
  ],
  [
    'listArtifacts default',
    () => api.listArtifacts(S),
    [{ method: 'GET', path: '/workspace/artifacts?limit=30' }],
  ],
  [
    'saveArtifactToMemory',
    () =>
      api.saveArtifactToMemory(S, 'p1', {
        id: 'a1',
        sessionId: '',
        type: 'doc',
        isExtractedText: false,
        title: 'Deck',
        downloadUrl: '',
        createdAt: '',
      }),
    [
      {
        method: 'POST',
        path: '/workspace/projects/p1/memory-items',
        json: {
          title: 'Deck',
          content: 'Output: Deck',
          summaryText: 'Output: Deck',
          memoryType: 'FACT',
          visibility: 'PROJECT',
          sourceArtifactId: 'a1',
          tags: ['native-client', 'artifact'],
          metadata: { source: 'native-artifacts-drawer', artifactType: 'doc' },
        },
      },
    ],
  ],
  [
    'agentCatalog',
    () => api.agentCatalog(S),
    [{ method: 'GET', path: '/workspace/agent-catalog?stage=v1' }],
  ],
  [
    'workspaceMembers',
    () => api.workspaceMembers(S),
    [{ method: 'GET', path: '/workspace/members' }],
  ],
  [
    'agentLibrarySummary for a chat',
    () => api.agentLibrarySummary(S, 's 1'),
    [{ method: 'GET', path: '/workspace/agent-library/summary?sessionId=s+1' }],
  ],
  [
    'agentLibrarySummary',
    () => api.agentLibrarySummary(S),
    [{ method: 'GET', path: '/workspace/agent-library/summary' }],
  ],
  [
    'connectorProviders',
    () => api.connectorProviders(S),
    [{ method: 'GET', path: '/connectors/providers' }],
  ],
  [
    'connectorConnections',
    () => api.connectorConnections(S),
    [{ method: 'GET', path: '/connectors/my-connections' }],
  ],
  [
    'startConnectorOAuth',
    () => api.startConnectorOAuth(S, 'gh', 'zarnu://app/#/me'),
    [
      {
        method: 'POST',
        path: '/connectors/oauth/start',
        json: { provider: 'gh', returnUrl: 'zarnu://app/#/me' },
      },
    ],
  ],
  [
    'testConnector',
    () => api.testConnector(S, 'gh'),
    [{ method: 'POST', path: '/connectors/gh/test', json: {} }],
  ],
  [
    'disconnectConnector',
    () => api.disconnectConnector(S, 'gh'),
    [{ method: 'DELETE', path: '/connectors/gh' }],
  ],
  ['listSchedules', () => api.listSchedules(S), [{ method: 'GET', path: '/schedules' }]],
  ['scheduleHealth', () => api.scheduleHealth(S), [{ method: 'GET', path: '/schedules/health' }]],
  [
    'createSchedule without enabled',
    () =>
      api.createSchedule(S, {
        triggerType: 'CRON',
        cronExpr: '0 9 * * *',
        promptText: 'p',
        projectId: '',
        sessionId: 's1',
      }),
    [
      {
        method: 'POST',
        path: '/schedules',
        json: {
          triggerType: 'CRON',
          cronExpr: '0 9 * * *',
          promptText: 'p',
          sessionId: 's1',
          enabled: true,
        },
      },
    ],
  ],
  [
    'createSchedule disabled',
    () =>
      api.createSchedule(S, { triggerType: 'ONCE', fireAt: 'f', promptText: 'p', enabled: false }),
    [
      {
        method: 'POST',
        path: '/schedules',
        json: { triggerType: 'ONCE', fireAt: 'f', promptText: 'p', enabled: false },
      },
    ],
  ],
  [
    'updateSchedule',
    () => api.updateSchedule(S, 'sc1', { enabled: false }),
    [{ method: 'PATCH', path: '/schedules/sc1', json: { enabled: false } }],
  ],
  [
    'runScheduleNow',
    () => api.runScheduleNow(S, 'sc1', { projectId: 'p1', sessionId: '' }),
    [{ method: 'POST', path: '/schedules/sc1/run-now', json: { projectId: 'p1' } }],
  ],
  [
    'deleteSchedule',
    () => api.deleteSchedule(S, 'sc1'),
    [{ method: 'DELETE', path: '/schedules/sc1' }],
  ],
  [
    'decideApproval',
    () => api.decideApproval(S, 'ap/1', 'approve'),
    [{ method: 'POST', path: '/workspace/action-approvals/ap%2F1/approve' }],
  ],
  ['reports', () => api.reports(S), [{ method: 'GET', path: '/workspace/home' }]],
  ['neuralOverview', () => api.neuralOverview(S), [{ method: 'GET', path: '/workspace/home' }]],
  [
    'usageSummary',
    () => api.usageSummary(S),
    [{ method: 'GET', path: '/workspace/usage/summary' }],
  ],
  ['modelSettings', () => api.modelSettings(S), [{ method: 'GET', path: '/workspace/model' }]],
  [
    'saveModelSettings keeping the stored key',
    () => api.saveModelSettings(S, { baseUrl: 'http://127.0.0.1:11434/v1', model: '' }),
    [
      {
        method: 'PUT',
        path: '/workspace/model',
        json: { baseUrl: 'http://127.0.0.1:11434/v1', model: '' },
      },
    ],
  ],
  [
    'saveModelSettings clearing the key',
    () =>
      api.saveModelSettings(S, {
        baseUrl: 'https://api.example.org/v1',
        model: 'm',
        apiKey: '',
        contextTokens: 4096,
      }),
    [
      {
        method: 'PUT',
        path: '/workspace/model',
        json: {
          baseUrl: 'https://api.example.org/v1',
          model: 'm',
          apiKey: '',
          contextTokens: 4096,
        },
      },
    ],
  ],
  [
    'returnToSimulatedTeam',
    () => api.returnToSimulatedTeam(S),
    [{ method: 'DELETE', path: '/workspace/model' }],
  ],
  [
    'testModelConnection of the saved settings',
    () => api.testModelConnection(S),
    [{ method: 'POST', path: '/workspace/model/test', json: {} }],
  ],
  [
    'testModelConnection of a typed address and key',
    () => api.testModelConnection(S, { baseUrl: 'http://h/v1', apiKey: 'sk-1', model: undefined }),
    [
      {
        method: 'POST',
        path: '/workspace/model/test',
        json: { baseUrl: 'http://h/v1', apiKey: 'sk-1' },
      },
    ],
  ],
  [
    'offeredModels',
    () => api.offeredModels(S),
    [{ method: 'GET', path: '/workspace/model/models' }],
  ],
];

describe('request shapes', () => {
  it.each(cases)('%s', async (_name, run, expected) => {
    await run();
    expect(
      net.calls.map((c) =>
        c.json === undefined
          ? { method: c.method, path: c.path }
          : { method: c.method, path: c.path, json: c.json },
      ),
    ).toEqual(expected);
    for (const call of net.calls) {
      if (call.json !== undefined) expect(call.headers['Content-Type']).toBe('application/json');
    }
  });
});
