// Operations around chats: overview, chat detail and settings, AI members, workflows and
// templates, tasks and their audit, messages and card actions, chat memory, client-side upload.
import {
  languageHint,
  matchProfession,
  normalizeArtifact,
  normalizeHandoff,
  normalizeMessage,
  normalizeProject,
  normalizeSession,
  normalizeSessionAgent,
  normalizeSessionSettings,
  normalizeStrategyTemplates,
  normalizeTask,
  normalizeTaskTemplates,
  normalizeTrace,
} from '../normalize';
import { ProfessionCatalogue } from '../professions';
import type {
  ChatMessage,
  ChatSession,
  OutputArtifact,
  SessionAgent,
  SessionMemory,
  SessionSettings,
  SessionWorkflow,
  TaskAudit,
  TaskTemplate,
  WorkflowConfig,
  WorkspaceBootstrap,
  WorkspaceProject,
  WorkspaceTask,
} from '../records';
import {
  apiRequest,
  ApiRequestError,
  AuthRequiredError,
  clearAuthTokens,
  ensureLocalQaSession,
  isLocalBackend,
  normalizeBackendUrl,
  pathSegment,
  readAuthToken,
  readCsrfToken,
  removeTokensQuietly,
} from '../transport';
import { asObject, firstChars, isObject, textOf, textOr } from '../values';
import { createMemoryItem } from './resources';
import {
  itemsOf,
  listOf,
  orNull,
  projectListRequest,
  sessionAgentListRequest,
  sessionListRequest,
  unlessEmpty,
  withoutUnset,
} from './shared';

const sessionPath = (id: string) => `/workspace/sessions/${pathSegment(id)}`;

// ---- Workspace overview --------------------------------------------------------------------

export async function workspaceBootstrap(address: string): Promise<WorkspaceBootstrap> {
  return asObject(await apiRequest(address, '/workspace/bootstrap')) as WorkspaceBootstrap;
}

/** A second name of `workspaceBootstrap`. */
export const bootstrap = workspaceBootstrap;

export interface WorkspaceHome {
  projects: WorkspaceProject[];
  sessions: ChatSession[];
}

/** The workspace's projects as the server sends them. */
export function projectList(address: string): Promise<unknown[]> {
  return projectListRequest(address);
}

/**
 * The workspace's projects and chats. A caller that keeps the project list (`projectList`)
 * passes it and saves reading it again; the chats are always read.
 */
export async function workspaceHome(
  address: string,
  projectsRead?: Promise<unknown[]>,
): Promise<WorkspaceHome> {
  const [projects, sessions] = await Promise.all([
    projectsRead ?? projectListRequest(address),
    sessionListRequest(address),
  ]);
  return { projects: projects.map(normalizeProject), sessions: sessions.map(normalizeSession) };
}

/** The group chat a message goes to when no chat is open; made when there is none. */
export async function ensureQuickdropSession(address: string): Promise<string> {
  const sessions = (await sessionListRequest(address)).map(asObject);
  const found = sessions.find((s) => !textOf(s.title).startsWith('DM · ')) ?? sessions[0];
  if (found) return textOf(found.id);

  let project = asObject((await projectListRequest(address))[0]);
  if (Object.keys(project).length === 0) {
    const created = asObject(
      await apiRequest(address, '/workspace/projects', {
        method: 'POST',
        json: { professionIds: [ProfessionCatalogue.first().id] },
      }),
    );
    const createdSessions = Array.isArray(created.sessions) ? created.sessions : [];
    if (createdSessions.length > 0) return textOf(asObject(createdSessions[0]).id);
    project = asObject((await projectListRequest(address))[0]);
  }
  if (Object.keys(project).length === 0) throw new Error('No workspace project available');
  const chat = asObject(
    await apiRequest(address, '/workspace/sessions', {
      method: 'POST',
      json: {
        projectId: textOf(project.id),
        title: 'Operations command room',
        sessionMode: 'CHAT',
      },
    }),
  );
  return textOf(chat.id);
}

// ---- Chats ---------------------------------------------------------------------------------

export interface ChatDetail {
  session: ChatSession;
  messages: ChatMessage[];
}

function timeOf(message: ChatMessage): number {
  const t = Date.parse(message.createdAt);
  return Number.isNaN(t) ? Number.POSITIVE_INFINITY : t;
}

/** A chat's own record as the server sends it. */
export function chatRecord(address: string, sessionId: string): Promise<unknown> {
  return apiRequest(address, sessionPath(sessionId));
}

/**
 * A chat and its messages. A caller that keeps the chat's record (`chatRecord`) passes it and
 * saves reading it again; the events are always read.
 */
export async function sessionDetail(
  address: string,
  sessionId: string,
  record?: Promise<unknown>,
): Promise<ChatDetail> {
  const [session, events] = await Promise.all([
    record ?? chatRecord(address, sessionId),
    apiRequest(address, `${sessionPath(sessionId)}/events?limit=80`, { sameWhenUnchanged: true }),
  ]);
  let messages = isObject(events) ? messagesMade.get(events) : undefined;
  if (messages === undefined) {
    messages = messagesOf(address, events);
    if (isObject(events)) messagesMade.set(events, messages);
  }
  return { session: normalizeSession(session), messages };
}

function messagesOf(address: string, events: unknown): ChatMessage[] {
  const messages = itemsOf(events)
    .map((e) => normalizeMessage(address, e))
    .filter((m): m is ChatMessage => m !== undefined);
  // Array.prototype.sort is stable, so events with equal times keep the server's order.
  messages.sort((a, b) => {
    const ta = timeOf(a);
    const tb = timeOf(b);
    return ta === tb ? 0 : ta < tb ? -1 : 1;
  });
  return messages;
}

// Polled answers come back as the very same value while their text is unchanged
// (`sameWhenUnchanged`); what was made from one is kept beside it, so an unchanged poll
// normalises nothing and hands the same records on.
const messagesMade = new WeakMap<object, ChatMessage[]>();
const tasksMade = new WeakMap<object, { agents: unknown[]; tasks: WorkspaceTask[] }>();

export async function sessionSettings(
  address: string,
  sessionId: string,
): Promise<SessionSettings> {
  const [session, agents] = await Promise.all([
    apiRequest(address, sessionPath(sessionId)),
    sessionAgentListRequest(address, sessionId),
  ]);
  return normalizeSessionSettings(session, agents);
}

export interface SessionPatch {
  title?: string;
  reportPolicy?: string;
  governanceLevel?: string;
  pinned?: boolean;
  status?: 'ARCHIVED' | 'DELETED' | string;
  [member: string]: unknown;
}

export async function updateSession(
  address: string,
  sessionId: string,
  patch: SessionPatch,
): Promise<SessionSettings> {
  const answer = await apiRequest(address, sessionPath(sessionId), {
    method: 'PATCH',
    json: patch,
  });
  return normalizeSessionSettings(answer);
}

export interface DirectSessionInput {
  projectId?: string | null;
  memberId?: string | null;
  name: string;
  roleTitle: string;
  responsibility: string;
  skillPackageIds?: string[];
}

export interface DirectChat {
  session: ChatSession;
  agent: SessionAgent | null;
}

export async function openDirectSession(
  address: string,
  input: DirectSessionInput,
): Promise<DirectChat> {
  const answer = asObject(
    await apiRequest(address, '/workspace/direct-session', {
      method: 'POST',
      json: withoutUnset({
        projectId: input.projectId,
        memberId: input.memberId,
        name: input.name,
        roleTitle: input.roleTitle,
        responsibility: input.responsibility,
        skillPackageIds: input.skillPackageIds,
      }),
    }),
  );
  return {
    session: normalizeSession(answer.session),
    agent: isObject(answer.agent) ? normalizeSessionAgent(answer.agent) : null,
  };
}

// ---- AI members of a chat ------------------------------------------------------------------

/** The chat's AI members as the server sends them (archived ones left out); any failure gives none. */
export function sessionMembers(address: string, sessionId: string): Promise<unknown[]> {
  return sessionAgentListRequest(address, sessionId);
}

export async function agentBoard(address: string, sessionId: string): Promise<SessionAgent[]> {
  return (await sessionAgentListRequest(address, sessionId)).map(normalizeSessionAgent);
}

export interface NewSessionAgent {
  name: string;
  roleTitle: string;
  baseAgentId?: string | null;
  responsibility: string;
  skillPackageIds?: string[];
}

export async function addSessionAgent(
  address: string,
  sessionId: string,
  input: NewSessionAgent,
): Promise<SessionAgent> {
  const answer = await apiRequest(address, `${sessionPath(sessionId)}/session-agents`, {
    method: 'POST',
    json: withoutUnset({
      name: input.name,
      roleTitle: input.roleTitle,
      baseAgentId: input.baseAgentId,
      responsibility: input.responsibility,
      skillPackageIds: input.skillPackageIds,
    }),
  });
  return normalizeSessionAgent(answer);
}

export async function updateSessionAgent(
  address: string,
  sessionAgentId: string,
  patch: Record<string, unknown>,
): Promise<SessionAgent> {
  const answer = await apiRequest(
    address,
    `/workspace/session-agents/${pathSegment(sessionAgentId)}`,
    { method: 'PATCH', json: patch },
  );
  return normalizeSessionAgent(answer);
}

// ---- Workflow and templates ----------------------------------------------------------------

export async function sessionWorkflow(
  address: string,
  sessionId: string,
): Promise<SessionWorkflow> {
  return asObject(await apiRequest(address, `${sessionPath(sessionId)}/workflow-config`));
}

export type { WorkflowConfig };

export function saveSessionWorkflow(
  address: string,
  sessionId: string,
  config: WorkflowConfig,
): Promise<unknown> {
  return apiRequest(address, `${sessionPath(sessionId)}/workflow-config`, {
    method: 'PATCH',
    json: {
      entryNodeKey: config.entryNodeKey,
      workflowRules: config.workflowRules,
      workflowNodes: config.workflowNodes,
      workflowEdges: config.workflowEdges,
      agentKeyMap: config.agentKeyMap,
      approvalPolicy: config.approvalPolicy,
    },
  });
}

export async function applyRecommendedWorkflow(
  address: string,
  sessionId: string,
  templateId: string,
): Promise<SessionWorkflow> {
  await apiRequest(address, `${sessionPath(sessionId)}/collaboration-template/apply`, {
    method: 'POST',
    json: { templateId, replaceExisting: true },
  });
  return sessionWorkflow(address, sessionId);
}

interface TemplateLists {
  tasks: unknown[];
  collaboration: unknown[];
  approval: unknown[];
}

/**
 * The three template lists; one that fails counts as empty. When all three fail the first
 * failure is raised (with `failWhenAllFail`), because a failure is not an empty result.
 */
async function templateLists(address: string, failWhenAllFail = false): Promise<TemplateLists> {
  const answers = await Promise.allSettled([
    apiRequest(address, '/workspace/templates'),
    apiRequest(address, '/workspace/collaboration-templates'),
    apiRequest(address, '/workspace/approval-strategy-templates'),
  ]);
  if (failWhenAllFail && answers.every((a) => a.status === 'rejected')) {
    throw (answers[0] as PromiseRejectedResult).reason;
  }
  const [tasks, collaboration, approval] = answers.map((a) =>
    a.status === 'fulfilled' ? listOf(a.value) : [],
  );
  return { tasks, collaboration, approval };
}

export async function listTemplates(address: string): Promise<TaskTemplate[]> {
  const lists = await templateLists(address, true);
  return [
    ...normalizeTaskTemplates(lists.tasks),
    ...normalizeStrategyTemplates(lists.collaboration, 'Collaboration', 120),
    ...normalizeStrategyTemplates(lists.approval, 'Approval', 30),
  ];
}

/** The collaboration template that suits a project's team kind. */
export function collaborationTemplateFor(project?: unknown): string {
  if (!isObject(project)) return 'merchant-ops-loop';
  switch (matchProfession(project)) {
    case 'founder':
    case 'marketing':
    case 'content':
      return 'sales-strike-team';
    case 'contract-review':
      return 'contract-risk-ladder';
    case 'proposal-writer':
      return 'proposal-delivery-team';
    default:
      return 'merchant-ops-loop';
  }
}

export interface UseTemplateOptions {
  projectId?: string | null;
  title?: string;
  /** The category the user picked the template under; the server is not told. */
  category?: string;
  inputText?: string;
  templateInputs?: Record<string, unknown>;
}

export interface TemplateStart {
  sessionId: string;
  projectId: string;
  taskId?: string;
}

const hasId = (id: string) => (t: unknown) => isObject(t) && textOf(t.id) === id;

/**
 * Starts a new chat from a template. (Components may import it under another name, such as
 * `startFromTemplate`, so that the hooks linter does not take it for a hook.)
 */
export async function useTemplate(
  address: string,
  templateId: string,
  options: UseTemplateOptions = {},
): Promise<TemplateStart> {
  const projects = await projectListRequest(address);
  const projectId =
    options.projectId || (isObject(projects[0]) ? textOf(projects[0].id) : '') || '';
  if (projectId === '') throw new Error('PROJECT_REQUIRED_FOR_TEMPLATE');
  const project = projects.find(hasId(projectId));

  const chat = asObject(
    await apiRequest(address, '/workspace/sessions', {
      method: 'POST',
      json: {
        projectId,
        title: options.title || 'Template session',
        templateId,
        sessionMode: 'CHAT',
      },
    }),
  );
  const sessionId = textOf(chat.id);
  const lists = await templateLists(address);

  if (lists.collaboration.some(hasId(templateId))) {
    await apiRequest(address, `${sessionPath(sessionId)}/collaboration-template/apply`, {
      method: 'POST',
      json: { templateId, replaceExisting: true },
    });
    return { sessionId, projectId };
  }
  if (lists.approval.some(hasId(templateId))) {
    await apiRequest(address, `${sessionPath(sessionId)}/approval-strategy-template/apply`, {
      method: 'POST',
      json: { templateId },
    });
    return { sessionId, projectId };
  }
  const template = lists.tasks.find(hasId(templateId));
  if (isObject(template)) {
    await orNull(
      apiRequest(address, `${sessionPath(sessionId)}/collaboration-template/apply`, {
        method: 'POST',
        json: { templateId: collaborationTemplateFor(project), replaceExisting: true },
      }),
    );
    const task = asObject(
      await apiRequest(address, '/workspace/tasks', {
        method: 'POST',
        json: {
          sessionId,
          title: options.title || textOr('Template task', template.name),
          taskType: textOr('CUSTOM', template.defaultTaskType),
          inputText:
            options.inputText || textOr('Run this template', template.description, template.name),
          mode: textOr('QUALITY', template.defaultMode),
          templateId,
          templateInputs: options.templateInputs ?? {},
          memoryPolicy: {
            useSessionMemory: true,
            useProjectMemory: true,
            maxProjectMemoryItems: 6,
          },
        },
      }),
    );
    return { sessionId, projectId, taskId: textOf(task.id) };
  }
  return { sessionId, projectId };
}

/** `useTemplate` under a name the hooks linter does not take for a React hook. */
export const startFromTemplate = useTemplate;

// ---- Tasks ---------------------------------------------------------------------------------

/**
 * A chat's tasks, newest first, with the names of the AI members that run them. A caller that
 * keeps the chat's member list (`sessionMembers`) passes it and saves reading it again.
 */
export async function listTasks(
  address: string,
  sessionId: string | null | undefined,
  members?: Promise<unknown[]>,
): Promise<WorkspaceTask[]> {
  if (!sessionId) return [];
  const [answer, agents] = await Promise.all([
    apiRequest(address, `${sessionPath(sessionId)}/tasks?limit=30&order=desc`, {
      sameWhenUnchanged: true,
    }),
    members ?? sessionAgentListRequest(address, sessionId),
  ]);
  // The same tasks named from another member list are made again.
  const kept = isObject(answer) ? tasksMade.get(answer) : undefined;
  if (kept?.agents === agents) return kept.tasks;
  const tasks = itemsOf(answer).map((t) => normalizeTask(t, agents));
  if (isObject(answer)) tasksMade.set(answer, { agents, tasks });
  return tasks;
}

export async function taskAudit(address: string, taskId: string): Promise<TaskAudit> {
  const taskPath = `/workspace/tasks/${pathSegment(taskId)}`;
  const [task, traces, handoffs] = await Promise.all([
    apiRequest(address, taskPath),
    orNull(apiRequest(address, `${taskPath}/traces`)),
    orNull(apiRequest(address, `${taskPath}/handoffs`)),
  ]);
  const traceRecords = listOf(traces).map((t, i) => normalizeTrace(taskId, t, i));
  const handoffRecords = listOf(handoffs).map(normalizeHandoff);
  const count = (...types: string[]) => traceRecords.filter((t) => types.includes(t.type)).length;
  return {
    task: normalizeTask(task),
    traces: traceRecords,
    handoffs: handoffRecords,
    summary: {
      totalTraces: traceRecords.length,
      approvalsCount: count('APPROVAL_REQUEST', 'APPROVAL_RESULT'),
      memoryHits: count('MEMORY_HIT', 'MEMORY_FEEDBACK'),
      toolCallsCount: count('TOOL_CALL', 'TOOL_RESULT', 'TOOL_ERROR'),
      handoffCount: handoffRecords.length,
    },
  };
}

export async function retryTask(address: string, taskId: string): Promise<WorkspaceTask> {
  const answer = await apiRequest(address, `/workspace/tasks/${pathSegment(taskId)}/retry`, {
    method: 'POST',
    json: {},
  });
  return normalizeTask(answer);
}

// ---- Messages and cards --------------------------------------------------------------------

export interface MessageAttachment {
  fileId?: string | null;
  name?: string;
}

export interface MessageRouting {
  sessionAgentId?: string | null;
  targetAgentName?: string | null;
  recipientMode?: string | null;
  chatScope?: string | null;
  workPackageKind?: string | null;
  requireConfirmation?: boolean;
}

export interface SendMessageInput extends MessageRouting {
  text: string;
  attachments?: MessageAttachment[];
}

export interface QuickMessageInput extends MessageRouting {
  text: string;
  /** Server ids of uploaded files. */
  itemIds?: string[];
}

export interface SendResult {
  ok: true;
  taskId: string;
  task: unknown;
}

/** Every message becomes a new chat task on the server. */
export async function sendMessage(
  address: string,
  sessionId: string,
  input: SendMessageInput,
): Promise<SendResult> {
  const text = textOf(input.text).trim();
  const kind = textOf(input.workPackageKind).trim();
  const agentId = unlessEmpty(input.sessionAgentId);
  const body = {
    sessionId,
    sessionAgentId: agentId,
    targetAgentName: unlessEmpty(input.targetAgentName),
    title: text !== '' ? firstChars(text, 80) : 'Native client message',
    taskType: 'CHAT',
    inputText: text,
    artifactIds: (input.attachments ?? []).map((a) => textOf(a?.fileId)).filter((id) => id !== ''),
    mode: 'FAST',
    requireConfirmation: input.requireConfirmation === true || kind === 'human_confirm',
    chatScope: input.chatScope || (agentId ? 'DIRECT' : 'SESSION'),
    recipientMode: input.recipientMode || (agentId ? 'MENTIONED' : 'ALL'),
    languageHint: languageHint(text),
    workPackageHint:
      kind !== '' ? { kind, source: 'native-composer', selectedBy: 'user' } : undefined,
  };
  const task = await apiRequest(address, '/workspace/tasks', { method: 'POST', json: body });
  return { ok: true, taskId: textOf(asObject(task).id), task };
}

export function sendQuickMessage(
  address: string,
  sessionId: string,
  input: QuickMessageInput,
): Promise<SendResult> {
  const { itemIds, ...rest } = input;
  return sendMessage(address, sessionId, {
    ...rest,
    attachments: (itemIds ?? []).map((id) => ({ fileId: id, name: id })),
  });
}

export interface CardActionResult {
  ok: true;
  action: string;
  memoryId?: string;
  taskId?: string;
}

export interface MessageActionResult extends CardActionResult {
  messageId: string;
}

export interface SourceActionResult extends CardActionResult {
  sourceId: string;
}

/** Text members of a context object; members that are not texts count as missing. */
function contextText(context: unknown, key: string): string {
  const value = asObject(context)[key];
  return typeof value === 'string' ? value : '';
}

export async function messageAction(
  address: string,
  messageId: string,
  action: string,
  context: unknown,
): Promise<MessageActionResult> {
  const text = contextText(context, 'text').trim();
  const sessionId = contextText(context, 'sessionId');
  const projectId = contextText(context, 'projectId');
  const taskId = contextText(context, 'taskId');

  if (action === 'write-memory') {
    if (projectId === '' || text === '') throw new Error('PROJECT_AND_TEXT_REQUIRED_FOR_MEMORY');
    const item = await createMemoryItem(address, projectId, {
      text,
      title: firstChars(text, 48),
      memoryType: 'FACT',
      visibility: contextText(context, 'scope') === 'AGENT' ? 'PRIVATE' : 'PROJECT',
      sourceSessionId: unlessEmpty(sessionId),
      sourceTaskId: unlessEmpty(taskId),
      tags: ['zarnu', 'message-action', 'native-client'],
      metadata: {
        source: 'message-action',
        sourceMessageId: messageId,
        relatedAgentId: unlessEmpty(contextText(context, 'agentId')),
        relatedAgentName: unlessEmpty(contextText(context, 'agentName')),
      },
    });
    return { ok: true, messageId, action, memoryId: item.id };
  }

  if (sessionId === '' || text === '') {
    throw new Error('SESSION_AND_TEXT_REQUIRED_FOR_MESSAGE_ACTION');
  }
  let title: string;
  let kind: string;
  if (action === 'continue-training') {
    title = `Continue: ${firstChars(text, 32)}`;
    kind = 'continue';
  } else if (action === 'handle-block') {
    title = `Needs confirmation: ${firstChars(text, 28)}`;
    kind = 'confirmation';
  } else {
    title = `Follow up: ${firstChars(text, 32)}`;
    kind = 'advance';
  }
  const task = await apiRequest(address, '/workspace/tasks', {
    method: 'POST',
    json: {
      sessionId,
      taskType: 'CHAT',
      title,
      inputText: text,
      artifactIds: [],
      mode: 'QUALITY',
      requireConfirmation: action === 'handle-block',
      chatScope: 'SESSION',
      recipientMode: 'ALL',
      languageHint: languageHint(text),
      workPackageHint: {
        kind,
        source: 'native-message-context-menu',
        sourceMessageId: messageId,
        intent: contextText(context, 'intent') || action,
      },
    },
  });
  return { ok: true, messageId, action, taskId: textOf(asObject(task).id) };
}

const SOURCE_INSTRUCTIONS: Record<string, string> = {
  summarize: 'Summarize this source into a tight brief with bullets and next actions.',
  compare:
    'Compare this source with the current project context and point out what changed, what matches, and what conflicts.',
  extract: 'Extract the key facts, numbers, names, dates, and action items from this source.',
  translate: "Translate this source into the user's working language and keep the meaning precise.",
  critique:
    'Critique this source. Call out weak claims, missing evidence, risks, and what should be verified.',
  cite: 'Turn this source into a short citation-ready note that can be dropped back into the chat.',
};

export function sourcePrompt(action: string, sourceText: string): string {
  const instruction = Object.prototype.hasOwnProperty.call(SOURCE_INSTRUCTIONS, action)
    ? SOURCE_INSTRUCTIONS[action]
    : 'Work on this source and return the result in chat.';
  return `${instruction}\n\n${sourceText}`;
}

export async function sourceAction(
  address: string,
  sourceId: string,
  action: string,
  context: unknown,
): Promise<SourceActionResult> {
  const sessionId = contextText(context, 'sessionId');
  let projectId = contextText(context, 'projectId');
  if (projectId === '' && sessionId !== '') {
    const session = await orNull(apiRequest(address, sessionPath(sessionId)));
    projectId = textOf(asObject(session).projectId);
  }
  const rawTitle = contextText(context, 'title').trim();
  const title = rawTitle !== '' ? rawTitle : sourceId;
  const rawUrl = contextText(context, 'url').trim();
  const url = rawUrl !== '' ? rawUrl : undefined;
  const sourceText = url ? `${title}\n${url}` : title;

  if (action === 'save') {
    if (projectId === '') throw new Error('PROJECT_REQUIRED_FOR_SOURCE_SAVE');
    const item = await createMemoryItem(address, projectId, {
      text: sourceText,
      title: firstChars(title, 80),
      memoryType: 'FACT',
      visibility: 'PROJECT',
      sourceSessionId: unlessEmpty(sessionId),
      tags: ['zarnu', 'source-card', 'native-client'],
      metadata: { source: 'source-card', sourceId, sourceUrl: url },
    });
    return { ok: true, sourceId, action, memoryId: item.id };
  }

  if (sessionId === '') throw new Error('SESSION_REQUIRED_FOR_SOURCE_ACTION');
  const prompt = sourcePrompt(action, sourceText);
  const task = await apiRequest(address, '/workspace/tasks', {
    method: 'POST',
    json: {
      sessionId,
      taskType: 'CHAT',
      title: `${action}: ${firstChars(title, 32)}`,
      inputText: prompt,
      artifactIds: [],
      mode: 'QUALITY',
      requireConfirmation: false,
      chatScope: 'SESSION',
      recipientMode: 'ALL',
      languageHint: languageHint(prompt),
      workPackageHint: {
        kind: `source-${action}`,
        source: 'native-source-card',
        sourceId,
        sourceUrl: url,
      },
    },
  });
  return { ok: true, sourceId, action, taskId: textOf(asObject(task).id) };
}

// ---- Chat memory and tool results ----------------------------------------------------------

export async function sessionMemory(address: string, sessionId: string): Promise<SessionMemory> {
  return asObject(await apiRequest(address, `${sessionPath(sessionId)}/memory`));
}

export interface SessionMemoryChanges {
  summaryText?: string;
  confirmedFacts?: unknown[];
  openQuestions?: unknown[];
  preferredStyle?: Record<string, unknown>;
}

export function patchSessionMemory(
  address: string,
  sessionId: string,
  changes: SessionMemoryChanges,
): Promise<unknown> {
  return apiRequest(address, `${sessionPath(sessionId)}/memory`, {
    method: 'PATCH',
    json: changes,
  });
}

/**
 * The one way views change a chat's memory: read it, build the changes from what was read, write
 * them back. The write is conditional on the revision that was read when the server keeps one
 * (If-Match); when someone else wrote in between, the memory is read again and `change` applied
 * once more. Against a server without revisions the requests are the plain read and PATCH.
 */
export async function updateSessionMemory(
  address: string,
  sessionId: string,
  change: (memory: SessionMemory) => SessionMemoryChanges,
): Promise<unknown> {
  for (let attempt = 1; ; attempt += 1) {
    const memory = await sessionMemory(address, sessionId);
    const revision = memory.revision;
    const conditional = typeof revision === 'number' && Number.isInteger(revision);
    try {
      return await apiRequest(address, `${sessionPath(sessionId)}/memory`, {
        method: 'PATCH',
        json: change(memory),
        headers: conditional ? { 'If-Match': `"${revision}"` } : undefined,
      });
    } catch (error) {
      const changedMeanwhile =
        error instanceof ApiRequestError &&
        (error.status === 412 || error.code === 'MEMORY_CHANGED');
      if (!conditional || !changedMeanwhile || attempt >= 2) throw error;
    }
  }
}

export function postSessionToolResult(
  address: string,
  sessionId: string,
  result: Record<string, unknown>,
): Promise<unknown> {
  return apiRequest(address, `${sessionPath(sessionId)}/tool-result`, {
    method: 'POST',
    json: result,
  });
}

// ---- Upload from the client ----------------------------------------------------------------

/** A file picked or dropped inside the client: a File, or content with a name. */
export type UploadFile = File | { content: Blob | string; name: string };

export interface UploadTargets {
  projectId: string;
  sessionId?: string | null;
  taskId?: string | null;
}

export interface UploadArtifactResult {
  ok: true;
  fileId: string;
  url: string;
  name: string;
  artifact: OutputArtifact;
}

async function readBody(response: Response): Promise<unknown> {
  try {
    const text = await response.text();
    return text.trim() === '' ? null : (JSON.parse(text) as unknown);
  } catch {
    return null;
  }
}

export async function uploadArtifactFile(
  address: string,
  file: UploadFile,
  targets: UploadTargets,
  allowReauth = true,
): Promise<UploadArtifactResult> {
  const base = normalizeBackendUrl(address);
  if (allowReauth) await ensureLocalQaSession(base);

  const form = new FormData();
  if ('content' in file) {
    const blob = typeof file.content === 'string' ? new Blob([file.content]) : file.content;
    form.append('file', blob, file.name);
  } else {
    form.append('file', file, file.name);
  }
  form.append('projectId', textOf(targets.projectId));
  if (targets.sessionId != null) form.append('sessionId', targets.sessionId);
  if (targets.taskId != null) form.append('taskId', targets.taskId);
  form.append('role', 'INPUT');

  const headers: Record<string, string> = {};
  const token = readAuthToken();
  if (token) headers.Authorization = `Bearer ${token}`;
  const csrf = readCsrfToken();
  if (csrf) headers['X-CSRF-Token'] = csrf;

  const response = await fetch(`${base}/workspace/artifacts/upload`, {
    method: 'POST',
    headers,
    body: form,
    credentials: 'include',
  });
  const body = await readBody(response);
  const bodyObject = asObject(body);
  const data = bodyObject.data !== undefined && bodyObject.data !== null ? bodyObject.data : body;

  if (response.status === 401 && allowReauth) {
    if (isLocalBackend(base)) {
      // Quietly drop the rejected tokens; the automatic sign-in announces the new ones.
      removeTokensQuietly();
      await ensureLocalQaSession(base);
      return uploadArtifactFile(address, file, targets, false);
    }
    clearAuthTokens();
    throw new AuthRequiredError();
  }
  const ok = response.status >= 200 && response.status <= 299;
  if (!ok || textOf(asObject(data).id) === '') {
    const err = bodyObject.error;
    let message = `UPLOAD_FAILED_${response.status}`;
    if (typeof err === 'string') message = err;
    else if (isObject(err) && typeof err.message === 'string') message = err.message;
    throw new Error(message);
  }
  const artifact = normalizeArtifact(address, data, targets.sessionId || '');
  return {
    ok: true,
    fileId: artifact.id,
    url: artifact.downloadUrl,
    name: artifact.title,
    artifact,
  };
}
