import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { bilingualText } from './bilingual';
import { apiErrorFromBody, isLocalBackend, normalizeBackendUrl } from './transport';
import {
  companyProfileForSaving,
  companyProfileFromText,
  defaultCompanyProfile,
} from './companyProfile';
import {
  matchProfession,
  normalizeArtifact,
  normalizeCard,
  normalizeHandoff,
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
import { notificationsFrom, remindersFrom } from './operations/approvals';
import { toDroppedItem } from './nativeBridge';
import { errorText } from './errorText';
import { matchRoute } from './addresses';
import {
  anything,
  assertShape,
  count,
  either,
  flag,
  listOf,
  nullable,
  oneOf,
  optional,
  record,
  serverJson,
  text,
  type Shape,
} from './testing/serverJson';

const S = 'https://ws.example.org';

// The member names and words the normalisers read, so generated records reach their branches.
const keys = [
  'id',
  'title',
  'name',
  'code',
  'status',
  'type',
  'eventType',
  'payload',
  'metadata',
  'meta',
  'metadataJson',
  'body',
  'content',
  'summary',
  'summaryText',
  'taskId',
  'approvalId',
  'approval_id',
  'sourceId',
  'source_id',
  'sourceTitle',
  'sourceUrl',
  'url',
  'artifactId',
  'artifact_id',
  'artifactTitle',
  'artifactName',
  'inputText',
  'inputPreview',
  'outputText',
  'outputPreview',
  'outputJson',
  'createdAt',
  'updatedAt',
  'startedAt',
  'finishedAt',
  'tags',
  'values',
  'vision',
  'mission',
  'priorities',
  'goals',
  'owner',
  'metric',
  'due',
  'importanceScore',
  'traceType',
  'sessionAgentId',
  'sessionId',
  'projectId',
  'agentId',
  'sourceAgentId',
  'baseAgentId',
  'qualityStatus',
  'qualityScore',
  'qualityFailedCheckKeys',
  'qualityReviewRequired',
  'memoryType',
  'visibility',
  'pinned',
  'approvalStatus',
  'sourceType',
  'riskLevel',
  'risk',
  'reason',
  'planText',
  'proposalText',
  'fromAgentName',
  'toAgentName',
  'fromName',
  'targetAgentName',
  'nextAgentName',
  'actorKind',
  'actorLabel',
  'roleTitle',
  'currentTaskTitle',
  'lastGrowth',
  'workPackageKind',
  'routeSource',
  'routeReason',
  'category',
  'description',
  'estimatedCostHint',
  'defaultTaskType',
  'total',
  'privateCount',
  'synced',
  'pending',
  'draft',
  'approved',
  'rejected',
  'contentKind',
  'analysisStatus',
  'analysisSummary',
  'analysisPreview',
  'parserName',
  'isExtractedText',
  'memoryItemId',
  'artifactType',
  'context',
  'mime',
  'size',
  'server_id',
  'local_path',
  'message',
  'error',
  'unreadCount',
  'lastMessageAt',
];
const words = [
  'APPROVAL_REQUESTED',
  'AI_MESSAGE',
  'USER_MESSAGE',
  'TASK_CREATED',
  'ARTIFACT_WRITE',
  'ARTIFACT_UPLOADED',
  'HANDOFF',
  'PLAN',
  'STATUS_CHANGE',
  'TOOL_CALL',
  'MEMORY_HIT',
  'PENDING',
  'APPROVED',
  'RUNNING',
  'DONE',
  'FAILED',
  'GROUP',
  'DIRECT',
  'PASS',
  'NEEDS_REVIEW',
  'HIGH',
  'FACT',
  'PRIVATE',
  'now',
  'later',
  'image/png',
  'https://example.org/a',
  'javascript:alert(1)',
];
const json = serverJson(keys, words);

const id = text;
const taskStatus = oneOf(
  'QUEUED',
  'RUNNING',
  'BLOCKED',
  'PAUSED',
  'SUCCESS',
  'FAILED',
  'CANCELLED',
);
const chatType = oneOf('DIRECT', 'GROUP');
const texts = listOf(text);

const card: Shape = either(
  record({
    type: oneOf('APPROVAL'),
    approvalId: id,
    taskId: optional(id),
    title: optional(text),
    summary: optional(text),
    risk: oneOf('LOW', 'MEDIUM', 'HIGH'),
    status: oneOf('PENDING', 'APPROVED', 'REJECTED'),
  }),
  record({
    type: oneOf('SOURCE'),
    sourceId: id,
    sourceTitle: text,
    sourceUrl: optional(text),
    noteText: optional(text),
  }),
  record({
    type: oneOf('OUTPUT'),
    artifactId: id,
    artifactTitle: text,
    downloadUrl: text,
    analysisSummary: optional(text),
    qualityStatus: optional(oneOf('PASS', 'NEEDS_REVIEW', 'BLOCKED')),
    qualityScore: optional(count),
    qualityReviewRequired: flag,
    qualityFailedCheckKeys: optional(texts),
  }),
  record({
    type: oneOf('HANDOFF'),
    taskId: optional(id),
    fromAgent: optional(text),
    toAgent: optional(text),
    reason: optional(text),
  }),
  record({ type: oneOf('PLAN'), taskId: optional(id), proposalText: optional(text) }),
  record({
    type: oneOf('TASK'),
    taskId: id,
    title: optional(text),
    status: optional(text),
    workPackageKind: optional(text),
  }),
);
const task = record({
  id,
  projectId: nullable(id),
  sessionId: nullable(id),
  agentId: nullable(id),
  title: text,
  agent: optional(text),
  status: taskStatus,
  inputText: nullable(text),
  outputText: nullable(text),
  outputJson: anything,
  workPackageKind: optional(text),
  routeSource: nullable(text),
  startedAt: nullable(text),
  finishedAt: nullable(text),
  createdAt: text,
});
const template = record({
  id,
  title: text,
  category: text,
  description: text,
  estimatedCostUsd: count,
  estimatedDurationS: count,
  usedCount: count,
});
const profile = record({
  vision: text,
  mission: text,
  values: texts,
  priorities: listOf(
    record({ id, title: text, status: oneOf('now', 'next', 'later'), owner: optional(text) }),
  ),
  goals: listOf(record({ id, title: text, metric: optional(text), due: optional(text) })),
});
const stats = record(
  Object.fromEntries(
    ['total', 'pinned', 'synced', 'privateCount', 'pending', 'draft', 'rejected', 'approved'].map(
      (k) => [k, count],
    ),
  ),
);

/** A stored profile whose members hold the value where texts belong. */
const profileAround = (v: unknown) => ({
  vision: 'v',
  values: [v],
  priorities: [{ title: 't', status: 'now', owner: v }],
  goals: [{ title: 'g', metric: v, due: v }],
});

// Each normaliser with the shape its record type declares.
const normalisers: [string, (v: unknown) => unknown, Shape][] = [
  ['project', normalizeProject, record({ id, professionId: text, name: text, createdAt: text })],
  ['profession match', matchProfession, text],
  [
    'session',
    normalizeSession,
    record({
      id,
      projectId: id,
      type: chatType,
      name: text,
      memberId: optional(id),
      lastMessageAt: text,
      unreadCount: count,
    }),
  ],
  [
    'session settings',
    (v) => normalizeSessionSettings(v, v),
    record({
      sessionId: id,
      projectId: id,
      name: text,
      type: chatType,
      pinned: flag,
      memberCount: count,
      createdAt: text,
      reportPolicy: oneOf('always', 'silent', 'on_complete'),
      governanceLevel: text,
    }),
  ],
  ['task', (v) => normalizeTask(v, v), task],
  ['task status', normalizeTaskStatus, taskStatus],
  [
    'trace',
    (v) => normalizeTrace('t', v, 0),
    record({
      id,
      taskId: id,
      type: oneOf(
        'STATUS',
        'THOUGHT',
        'TOOL_CALL',
        'TOOL_RESULT',
        'TOOL_ERROR',
        'APPROVAL_REQUEST',
        'APPROVAL_RESULT',
        'MEMORY_HIT',
        'MEMORY_FEEDBACK',
        'NOTE',
      ),
      agentId: optional(id),
      title: optional(text),
      content: text,
      toolName: optional(text),
      createdAt: text,
    }),
  ],
  [
    'hand-off',
    normalizeHandoff,
    record({
      id,
      sessionId: id,
      fromTaskId: id,
      toTaskId: nullable(id),
      fromSessionAgentId: nullable(id),
      toSessionAgentId: nullable(id),
      status: text,
      title: text,
      instruction: nullable(text),
      contextSummary: nullable(text),
      createdAt: text,
      updatedAt: optional(text),
    }),
  ],
  [
    'message',
    (v) => normalizeMessage(S, v),
    optional(
      record({
        id,
        role: oneOf('user', 'assistant', 'system'),
        agentId: optional(id),
        text,
        createdAt: text,
        card: optional(card),
      }),
    ),
  ],
  ['card', (v) => normalizeCard(S, v), optional(card)],
  [
    'session agent',
    normalizeSessionAgent,
    record({
      agentId: id,
      sessionId: optional(id),
      sourceAgentId: optional(id),
      name: text,
      avatar: text,
      state: oneOf('running', 'idle'),
      currentTaskTitle: optional(text),
      lastGrowth: optional(text),
    }),
  ],
  [
    'memory item',
    normalizeMemoryItem,
    record({
      id,
      projectId: id,
      title: text,
      type: oneOf('FACT', 'PREFERENCE', 'CONSTRAINT', 'DECISION', 'RISK', 'GLOSSARY', 'CUSTOM'),
      visibility: oneOf('PRIVATE', 'PROJECT'),
      summary: text,
      content: text,
      source: oneOf('MANUAL', 'SESSION_SUMMARY', 'TASK_OUTPUT', 'ARTIFACT'),
      sourceSessionId: nullable(id),
      sourceTaskId: nullable(id),
      sourceArtifactId: nullable(id),
      tags: listOf(anything),
      pinned: flag,
      importanceScore: optional(count),
      approvalStatus: optional(oneOf('DRAFT', 'PENDING', 'APPROVED', 'REJECTED')),
      createdAt: text,
      updatedAt: optional(text),
    }),
  ],
  ['memory stats', normalizeMemoryStats, optional(stats)],
  [
    'artifact',
    (v) => normalizeArtifact(S, v),
    record({
      id,
      sessionId: id,
      taskId: optional(id),
      type: text,
      memoryItemId: optional(id),
      contentKind: optional(text),
      analysisStatus: optional(text),
      analysisSummary: optional(text),
      analysisPreview: optional(text),
      parserName: optional(text),
      isExtractedText: flag,
      title: text,
      downloadUrl: text,
      createdAt: text,
    }),
  ],
  [
    'company profile from text',
    (v) => companyProfileFromText(JSON.stringify(v)),
    optional(profile),
  ],
  ['default company profile', defaultCompanyProfile, profile],
  [
    'company profile for saving',
    (v) => [companyProfileForSaving(v), companyProfileForSaving(profileAround(v))],
    listOf(profile),
  ],
  ['task templates', normalizeTaskTemplates, listOf(template)],
  ['strategy templates', (v) => normalizeStrategyTemplates(v, 'Approval', 30), listOf(template)],
  [
    'approval notifications',
    (v) =>
      notificationsFrom(
        Array.isArray(v)
          ? v.filter((a) => typeof a === 'object' && a !== null && !Array.isArray(a))
          : [],
      ),
    listOf(
      record({ id, title: text, body: optional(text), createdAt: text, kind: oneOf('APPROVAL') }),
    ),
  ],
  [
    'approval reminders',
    (v) =>
      remindersFrom(
        Array.isArray(v)
          ? v.filter((a) => typeof a === 'object' && a !== null && !Array.isArray(a))
          : [],
      ),
    listOf(record({ id, kind: text, message: text, count })),
  ],
  [
    'dropped item from an upload answer',
    (v) => toDroppedItem(typeof v === 'object' ? (v as Record<string, unknown>) : null),
    record({
      id,
      kind: oneOf('file', 'image'),
      name: text,
      mime: optional(text),
      size: optional(count),
      serverId: optional(id),
      localPath: optional(text),
      status: oneOf('uploaded'),
    }),
  ],
];

describe('normalisers take any server JSON to a well-formed record', () => {
  it.each(normalisers)('%s', (_name, normalise, shape) => {
    fc.assert(
      fc.property(json, (value) => {
        for (const input of [
          value,
          [value],
          {
            payload: value,
            metadata: value,
            metadataJson: value,
            priorities: [value],
            goals: [value],
          },
        ])
          assertShape(normalise(input), shape);
      }),
      { numRuns: 300, seed: 20261217 },
    );
  });
});

describe('text and address helpers never throw', () => {
  it('on arbitrary text', () => {
    fc.assert(
      fc.property(fc.string({ unit: 'binary' }), fc.constantFrom('en', 'zh'), (t, locale) => {
        expect(typeof bilingualText(t, locale)).toBe('string');
        expect(normalizeBackendUrl(t)).not.toMatch(/\/$/);
        isLocalBackend(t);
        expect(matchRoute(t)).toBeTypeOf('object');
      }),
      { numRuns: 300, seed: 20261217 },
    );
  });

  it('error records and error texts from arbitrary bodies', () => {
    fc.assert(
      fc.property(json, (body) => {
        const e = apiErrorFromBody(body, 'fallback', 500);
        expect(typeof e.message).toBe('string');
        expect(e.code === undefined || typeof e.code === 'string').toBe(true);
        expect(typeof errorText(body)).toBe('string');
        expect(typeof errorText(e)).toBe('string');
      }),
      { numRuns: 300, seed: 20261217 },
    );
  });
});
