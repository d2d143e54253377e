// Normalisers: every server record passes through one of these before a view sees it. Each is a
// pure function of its input and never fails on missing or oddly typed members.
import { isChineseText } from './bilingual';
import { ProfessionCatalogue } from './professions';
import type {
  ApprovalCardStatus,
  ApprovalRisk,
  ChatMessage,
  ChatSession,
  LanguageHint,
  MemoryApprovalStatus,
  MemoryItem,
  MemorySource,
  MemoryStats,
  MemoryType,
  MessageCard,
  MessageRole,
  OutputArtifact,
  QualityStatus,
  ReportPolicy,
  SessionAgent,
  SessionSettings,
  TaskHandoff,
  TaskStatus,
  TaskTemplate,
  TaskTrace,
  TraceType,
  WorkspaceProject,
  WorkspaceTask,
} from './records';
import { artifactDownloadUrl } from './transport';
import {
  asList,
  asObject,
  finiteNumber,
  firstChars,
  firstText,
  isEmpty,
  isObject,
  nowIso,
  nullableText,
  optionalText,
  textOf,
  textOr,
  upper,
} from './values';

// ---- Projects and chats --------------------------------------------------------------------

/** The first profession whose id occurs in the project's code or name; the first one otherwise. */
export function matchProfession(project?: unknown): string {
  const first = ProfessionCatalogue.first().id;
  if (!isObject(project)) return first;
  const haystack = `${textOf(project.code)} ${textOf(project.name)}`.toLowerCase();
  const found = ProfessionCatalogue.list().find((p) => haystack.includes(p.id));
  return found ? found.id : first;
}

export function normalizeProject(raw: unknown): WorkspaceProject {
  const p = asObject(raw);
  return {
    id: textOf(p.id),
    professionId: matchProfession(p),
    name: textOr('Zarnu Team', p.name),
    createdAt: textOr(nowIso(), p.createdAt),
  };
}

export function normalizeSession(raw: unknown): ChatSession {
  const s = asObject(raw);
  const title = textOr('Team chat', s.title);
  const direct = title.startsWith('DM · ') || title.startsWith('Direct · ');
  const session: ChatSession = {
    id: textOf(s.id),
    projectId: textOf(s.projectId),
    type: direct ? 'DIRECT' : 'GROUP',
    name: title.replace(/^DM ·\s*/, ''),
    lastMessageAt: textOr(nowIso(), s.lastActivityAt, s.updatedAt, s.createdAt),
    unreadCount: 0,
  };
  const memberId = direct ? optionalText(s.defaultAgentId) : undefined;
  if (memberId !== undefined) session.memberId = memberId;
  return session;
}

const REPORT_POLICIES: readonly ReportPolicy[] = ['always', 'silent', 'on_complete'];

export function normalizeSessionSettings(raw: unknown, members?: unknown): SessionSettings {
  const s = asObject(raw);
  const title = textOr('Team chat', s.title);
  const memberList = Array.isArray(members) ? members : [];
  const policy = REPORT_POLICIES.find((p) => p === s.reportPolicy) ?? 'on_complete';
  return {
    sessionId: textOf(s.id),
    projectId: textOf(s.projectId),
    name: title,
    type: textOf(s.title).startsWith('DM · ') ? 'DIRECT' : 'GROUP',
    pinned: s.pinned === true,
    memberCount: memberList.length > 0 ? memberList.length : (finiteNumber(s.taskCount) ?? 0),
    createdAt: textOr(nowIso(), s.createdAt),
    reportPolicy: policy,
    governanceLevel: textOr('normal', s.governanceLevel),
  };
}

// ---- Tasks ---------------------------------------------------------------------------------

const KNOWN_TASK_STATUSES: readonly TaskStatus[] = [
  'QUEUED',
  'RUNNING',
  'BLOCKED',
  'PAUSED',
  'SUCCESS',
  'FAILED',
  'CANCELLED',
];

export function normalizeTaskStatus(status: unknown): TaskStatus {
  const s = upper(status);
  switch (s) {
    case 'WAITING_APPROVAL':
      return 'PAUSED';
    case 'IN_PROGRESS':
      return 'RUNNING';
    case 'COMPLETED':
    case 'DONE':
      return 'SUCCESS';
    case 'ERROR':
      return 'FAILED';
    default:
      return KNOWN_TASK_STATUSES.find((k) => k === s) ?? 'QUEUED';
  }
}

export function normalizeTask(raw: unknown, members?: unknown): WorkspaceTask {
  const t = asObject(raw);
  const inputText = textOr('', t.inputText);
  const task: WorkspaceTask = {
    id: textOf(t.id),
    projectId: nullableText(t.projectId),
    sessionId: nullableText(t.sessionId),
    agentId: nullableText(t.sessionAgentId, t.agentId),
    title: textOr('', t.title) || (inputText !== '' ? firstChars(inputText, 80) : 'Workspace task'),
    status: normalizeTaskStatus(t.status),
    inputText: nullableText(t.inputText),
    outputText: nullableText(t.outputText),
    outputJson: isEmpty(t.outputJson) ? null : t.outputJson,
    routeSource: nullableText(t.routeSource),
    startedAt: nullableText(t.startedAt),
    finishedAt: nullableText(t.finishedAt, t.cancelledAt),
    createdAt: textOr(nowIso(), t.createdAt, t.updatedAt),
  };
  if (!isEmpty(t.sessionAgentId)) {
    const member = asList(members).find(
      (m) => isObject(m) && !isEmpty(m.id) && textOf(m.id) === textOf(t.sessionAgentId),
    );
    const agent = isObject(member) ? optionalText(member.name) : undefined;
    if (agent !== undefined) task.agent = agent;
  }
  const kind = optionalText(t.workPackageKind);
  if (kind !== undefined) task.workPackageKind = kind;
  return task;
}

const PASS_THROUGH_TRACE_TYPES: readonly TraceType[] = [
  'TOOL_CALL',
  'TOOL_RESULT',
  'TOOL_ERROR',
  'APPROVAL_REQUEST',
  'APPROVAL_RESULT',
  'MEMORY_HIT',
  'MEMORY_FEEDBACK',
];

export function traceType(traceTypeValue: unknown, status: unknown): TraceType {
  const t = upper(traceTypeValue);
  switch (t) {
    case 'STATUS_CHANGE':
      return 'STATUS';
    case 'ACTION_APPROVAL':
      return upper(status) === 'PENDING' ? 'APPROVAL_REQUEST' : 'APPROVAL_RESULT';
    case 'MODEL_EXECUTION':
      return 'THOUGHT';
    case 'ARTIFACT_READ':
      return 'TOOL_CALL';
    case 'ARTIFACT_WRITE':
      return 'TOOL_RESULT';
    case 'CONTEXT_COMPRESSION':
    case 'MEMORY_SYNC':
      return 'MEMORY_HIT';
    case 'AUDIT_SYNC':
      return 'MEMORY_FEEDBACK';
    default:
      return PASS_THROUGH_TRACE_TYPES.find((k) => k === t) ?? 'NOTE';
  }
}

export function normalizeTrace(taskId: string, raw: unknown, position: number): TaskTrace {
  const r = asObject(raw);
  const metadata = asObject(r.metadata);
  const parts = [
    textOf(r.outputSummary),
    textOf(r.inputSummary),
    textOf(r.errorMessage),
    typeof metadata.outputPreview === 'string' ? metadata.outputPreview : '',
    typeof metadata.inputPreview === 'string' ? metadata.inputPreview : '',
  ]
    .map((p) => p.trim())
    .filter((p) => p !== '');
  const title = optionalText(r.title, r.toolName);
  const trace: TaskTrace = {
    id: textOr(`${taskId}-trace-${position}`, r.id),
    taskId,
    type: traceType(r.traceType, r.status),
    content: parts.length > 0 ? parts.join('\n') : (title ?? 'Trace recorded'),
    createdAt: textOr(nowIso(), r.createdAt, r.updatedAt),
  };
  const agentId = optionalText(r.sessionAgentId);
  if (agentId !== undefined) trace.agentId = agentId;
  if (title !== undefined) trace.title = title;
  const toolName = optionalText(r.toolName);
  if (toolName !== undefined) trace.toolName = toolName;
  if (!isEmpty(r.metadata)) trace.metadata = r.metadata;
  return trace;
}

export function normalizeHandoff(raw: unknown): TaskHandoff {
  const h = asObject(raw);
  const handoff: TaskHandoff = {
    id: textOf(h.id),
    sessionId: textOf(h.sessionId),
    fromTaskId: textOf(h.fromTaskId),
    toTaskId: nullableText(h.toTaskId),
    fromSessionAgentId: nullableText(h.fromSessionAgentId),
    toSessionAgentId: nullableText(h.toSessionAgentId),
    status: textOr('PENDING', h.status),
    title: textOr('AI handoff', h.title),
    instruction: nullableText(h.instruction),
    contextSummary: nullableText(h.contextSummary),
    payload: isEmpty(h.payload) ? null : h.payload,
    createdAt: textOr(nowIso(), h.createdAt),
  };
  const updatedAt = optionalText(h.updatedAt);
  if (updatedAt !== undefined) handoff.updatedAt = updatedAt;
  return handoff;
}

// ---- Messages and cards --------------------------------------------------------------------

function cardContext(raw: unknown) {
  const e = asObject(raw);
  const p = asObject(e.payload);
  const q = isObject(p.metadata) ? p.metadata : isObject(p.meta) ? p.meta : {};
  return { e, p, q, type: upper(e.eventType) };
}

/** Removes members whose value is undefined so that records compare and serialise cleanly. */
function compact<T extends MessageCard>(record: T): T {
  for (const key of Object.keys(record) as (keyof T)[]) {
    if (record[key] === undefined) delete record[key];
  }
  return record;
}

const RISKS: readonly ApprovalRisk[] = ['LOW', 'MEDIUM', 'HIGH'];
const APPROVAL_STATUSES: readonly ApprovalCardStatus[] = ['PENDING', 'APPROVED', 'REJECTED'];
const QUALITY_STATUSES: readonly QualityStatus[] = ['PASS', 'NEEDS_REVIEW', 'BLOCKED'];

/** The structured card a server event carries, if any; the first rule that applies decides. */
export function normalizeCard(address: string, raw: unknown): MessageCard | undefined {
  const { e, p, q, type } = cardContext(raw);
  const eventTaskId = optionalText(e.taskId);

  const approvalId = textOr('', e.approvalId) || firstText(p, 'approvalId', 'approval_id');
  if (type === 'APPROVAL_REQUESTED' && approvalId !== '') {
    const risk = upper(firstText(p, 'riskLevel', 'risk'));
    const status = upper(firstText(p, 'status'));
    return compact({
      type: 'APPROVAL',
      approvalId,
      taskId: eventTaskId,
      title: optionalText(e.title),
      summary: optionalText(e.body, e.title),
      risk: RISKS.find((r) => r === risk) ?? 'MEDIUM',
      status: APPROVAL_STATUSES.find((s) => s === status) ?? 'PENDING',
    });
  }

  const sourceId = firstText(p, 'sourceId', 'source_id') || firstText(q, 'sourceId', 'source_id');
  if (sourceId !== '') {
    return compact({
      type: 'SOURCE',
      sourceId,
      sourceTitle:
        firstText(p, 'sourceTitle', 'title', 'name') ||
        firstText(q, 'sourceTitle', 'title', 'name') ||
        textOr('Source', e.title),
      sourceUrl: optionalText(firstText(p, 'sourceUrl', 'url') || firstText(q, 'sourceUrl', 'url')),
      noteText: optionalText(e.body),
    });
  }

  const foundArtifact =
    firstText(p, 'artifactId', 'artifact_id') || firstText(q, 'artifactId', 'artifact_id');
  if (foundArtifact !== '' || type === 'ARTIFACT_UPLOADED') {
    const artifactId = foundArtifact || textOf(p.id);
    if (artifactId !== '') {
      const quality = firstText(p, 'qualityStatus') || firstText(q, 'qualityStatus');
      const checkKeys = Array.isArray(p.qualityFailedCheckKeys)
        ? p.qualityFailedCheckKeys
        : Array.isArray(q.qualityFailedCheckKeys)
          ? q.qualityFailedCheckKeys
          : undefined;
      return compact({
        type: 'OUTPUT',
        artifactId,
        artifactTitle:
          firstText(p, 'artifactTitle', 'name', 'title') ||
          firstText(q, 'artifactTitle', 'artifactName', 'name', 'title') ||
          textOr('Output', e.title),
        downloadUrl: artifactDownloadUrl(address, artifactId),
        analysisSummary: optionalText(
          firstText(p, 'analysisSummary', 'summary') || firstText(q, 'analysisSummary', 'summary'),
        ),
        qualityStatus: QUALITY_STATUSES.find((s) => s === quality),
        qualityScore:
          typeof p.qualityScore === 'number'
            ? p.qualityScore
            : typeof q.qualityScore === 'number'
              ? q.qualityScore
              : undefined,
        qualityReviewRequired: p.qualityReviewRequired === true || q.qualityReviewRequired === true,
        qualityFailedCheckKeys: checkKeys?.filter((k): k is string => typeof k === 'string'),
      });
    }
  }

  if (type.includes('HANDOFF')) {
    return compact({
      type: 'HANDOFF',
      taskId: eventTaskId,
      fromAgent: optionalText(firstText(p, 'fromAgentName', 'fromName'), e.actorLabel),
      toAgent: optionalText(
        firstText(p, 'toAgentName', 'targetAgentName', 'nextAgentName'),
        e.title,
      ),
      reason: optionalText(firstText(p, 'reason', 'routeReason', 'summary'), e.body),
    });
  }

  const planText =
    firstText(p, 'planText', 'proposalText', 'plan') ||
    firstText(q, 'planText', 'proposalText', 'plan');
  if (planText !== '' || type.includes('PLAN')) {
    return compact({
      type: 'PLAN',
      taskId: eventTaskId,
      proposalText: optionalText(planText, e.body, e.title),
    });
  }

  if (eventTaskId !== undefined) {
    return compact({
      type: 'TASK',
      taskId: eventTaskId,
      title: optionalText(e.title, firstText(p, 'title')),
      status: optionalText(firstText(p, 'status'), type === 'TASK_CREATED' ? 'QUEUED' : ''),
      workPackageKind: optionalText(
        firstText(p, 'workPackageKind') || firstText(q, 'workPackageKind'),
      ),
    });
  }
  return undefined;
}

// Events in which the system speaks about the team's work rather than for a teammate.
const MESSAGE_NOTICES: Record<string, ChatMessage['notice']> = {
  TASK_FAILED: 'failure',
  MODEL_NOTICE: 'info',
};

/** A chat message from a session event; nothing when the event has neither text nor card. */
export function normalizeMessage(address: string, raw: unknown): ChatMessage | undefined {
  const e = asObject(raw);
  const p = asObject(e.payload);
  const type = upper(e.eventType);
  let role: MessageRole = 'system';
  if (type === 'USER_MESSAGE' || type === 'TASK_CREATED') role = 'user';
  else if (e.actorKind === 'AI_AGENT' || type === 'AI_MESSAGE') role = 'assistant';
  const text = textOr(
    '',
    e.body,
    typeof p.summaryText === 'string' ? p.summaryText : undefined,
    typeof p.outputText === 'string' ? p.outputText : undefined,
    e.title,
  ).trim();
  const card = normalizeCard(address, e);
  if (text === '' && card === undefined) return undefined;
  const message: ChatMessage = {
    id: textOf(e.id),
    role,
    text,
    createdAt: textOr(nowIso(), e.createdAt),
  };
  const notice = MESSAGE_NOTICES[type];
  if (notice !== undefined) message.notice = notice;
  if (e.streaming === true || p.streaming === true) message.streaming = true;
  const agentId = optionalText(e.actorLabel, e.actorId);
  if (agentId !== undefined) message.agentId = agentId;
  if (card !== undefined) message.card = card;
  return message;
}

// ---- AI members, memory, outputs -----------------------------------------------------------

export function normalizeSessionAgent(raw: unknown): SessionAgent {
  const a = asObject(raw);
  const name = textOr('AI', a.name);
  const currentTaskTitle = optionalText(a.currentTaskTitle);
  const agent: SessionAgent = {
    agentId: textOf(a.id),
    name,
    avatar: (Array.from(name)[0] ?? '').toUpperCase(),
    state: upper(a.status) === 'RUNNING' || currentTaskTitle !== undefined ? 'running' : 'idle',
  };
  const sessionId = optionalText(a.sessionId);
  if (sessionId !== undefined) agent.sessionId = sessionId;
  const source = optionalText(a.baseAgentId);
  if (source !== undefined) agent.sourceAgentId = source;
  if (currentTaskTitle !== undefined) agent.currentTaskTitle = currentTaskTitle;
  const growth = optionalText(a.roleTitle);
  if (growth !== undefined) agent.lastGrowth = growth;
  return agent;
}

const MEMORY_TYPES: readonly MemoryType[] = [
  'FACT',
  'PREFERENCE',
  'CONSTRAINT',
  'DECISION',
  'RISK',
  'GLOSSARY',
  'CUSTOM',
];
const MEMORY_SOURCES: readonly MemorySource[] = [
  'MANUAL',
  'SESSION_SUMMARY',
  'TASK_OUTPUT',
  'ARTIFACT',
];
const MEMORY_APPROVAL: readonly MemoryApprovalStatus[] = [
  'DRAFT',
  'PENDING',
  'APPROVED',
  'REJECTED',
];

export function normalizeMemoryItem(raw: unknown): MemoryItem {
  const m = asObject(raw);
  const title = textOr('Memory', m.title, m.summaryText, m.content);
  const memoryType = upper(m.memoryType);
  const source = upper(m.sourceType);
  const approval = upper(m.approvalStatus);
  const item: MemoryItem = {
    id: textOf(m.id),
    projectId: textOf(m.projectId),
    title,
    type: MEMORY_TYPES.find((t) => t === memoryType) ?? 'CUSTOM',
    visibility: upper(m.visibility) === 'PRIVATE' ? 'PRIVATE' : 'PROJECT',
    summary: textOr(title, m.summaryText, m.content),
    content: textOr(title, m.content, m.summaryText),
    source: MEMORY_SOURCES.find((s) => s === source) ?? 'MANUAL',
    sourceSessionId: nullableText(m.sourceSessionId),
    sourceTaskId: nullableText(m.sourceTaskId),
    sourceArtifactId: nullableText(m.sourceArtifactId),
    tags: Array.isArray(m.tags) ? m.tags : [],
    pinned: m.pinned === true,
    createdAt: textOr(nowIso(), m.createdAt),
  };
  const score = finiteNumber(m.importanceScore);
  if (score !== undefined) item.importanceScore = score;
  const approvalStatus = MEMORY_APPROVAL.find((s) => s === approval);
  if (approvalStatus !== undefined) item.approvalStatus = approvalStatus;
  const updatedAt = optionalText(m.updatedAt, m.createdAt);
  if (updatedAt !== undefined) item.updatedAt = updatedAt;
  return item;
}

export function normalizeMemoryStats(raw: unknown): MemoryStats | undefined {
  if (!isObject(raw)) return undefined;
  const n = (v: unknown) => (isEmpty(v) ? 0 : (finiteNumber(v) ?? 0));
  return {
    total: n(raw.total),
    pinned: n(raw.pinned),
    synced: n(raw.synced),
    privateCount: n(raw.privateCount),
    pending: n(raw.pending),
    draft: n(raw.draft),
    rejected: n(raw.rejected),
    approved: n(raw.approved),
  };
}

export function normalizeArtifact(
  address: string,
  raw: unknown,
  fallbackSessionId = '',
): OutputArtifact {
  const a = asObject(raw);
  const meta = asObject(a.metadataJson);
  const metaText = (key: string): string | undefined =>
    typeof meta[key] === 'string' ? meta[key] : undefined;
  const contentKind = metaText('contentKind');
  const id = textOf(a.id);
  const artifact: OutputArtifact = {
    id,
    sessionId: textOr(fallbackSessionId, a.sessionId),
    type: (contentKind ?? textOr('doc', a.artifactType)).toLowerCase(),
    isExtractedText: meta.isExtractedText === true,
    title: textOr('Output', a.name),
    downloadUrl: artifactDownloadUrl(address, id),
    createdAt: textOr(nowIso(), a.createdAt),
  };
  const taskId = optionalText(a.taskId);
  if (taskId !== undefined) artifact.taskId = taskId;
  const memoryItemId = metaText('memoryItemId');
  if (memoryItemId !== undefined) artifact.memoryItemId = memoryItemId;
  if (contentKind !== undefined) artifact.contentKind = contentKind;
  for (const key of [
    'analysisStatus',
    'analysisSummary',
    'analysisPreview',
    'parserName',
  ] as const) {
    const value = metaText(key);
    if (value !== undefined) artifact[key] = value;
  }
  return artifact;
}

// ---- Templates and language ----------------------------------------------------------------

export function normalizeTaskTemplates(list: unknown): TaskTemplate[] {
  return asList(list)
    .filter(isObject)
    .map((t) => ({
      id: textOf(t.id),
      title: textOr(textOf(t.id), t.name),
      category: textOr('Task', t.category, t.defaultTaskType),
      description: textOr('Reusable task starter', t.description),
      estimatedCostUsd: isEmpty(t.estimatedCostHint) ? 0 : (finiteNumber(t.estimatedCostHint) ?? 0),
      estimatedDurationS: 90,
      usedCount: 0,
    }));
}

export function normalizeStrategyTemplates(
  list: unknown,
  category: 'Collaboration' | 'Approval',
  durationS: number,
): TaskTemplate[] {
  return asList(list)
    .filter(isObject)
    .map((t) => ({
      id: textOf(t.id),
      title: textOr(textOf(t.id), t.name),
      category: textOr(category, t.category),
      description: textOr(`${category} template`, t.description),
      estimatedCostUsd: 0,
      estimatedDurationS: durationS,
      usedCount: 0,
    }));
}

export function languageHint(text: string): LanguageHint {
  return {
    language: isChineseText(text) ? 'zh' : 'en',
    confidence: 0.8,
    source: 'native-client',
  };
}
