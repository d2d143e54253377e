// Workspace resources outside a single chat: project memory, outputs, company goals, the AI
// catalogue, connectors, schedules, approvals and the views derived from the workspace home.
import {
  COMPANY_PROFILE_TAG,
  COMPANY_PROFILE_TITLE,
  companyProfileForSaving,
  companyProfileFromText,
  defaultCompanyProfile,
} from '../companyProfile';
import {
  normalizeArtifact,
  normalizeMemoryItem,
  normalizeMemoryStats,
  normalizeTaskStatus,
} from '../normalize';
import type {
  ActionApproval,
  AgentLibrarySummary,
  CatalogAgent,
  CompanyProfile,
  MemoryItem,
  MemoryStats,
  OutputArtifact,
  ScheduleHealth,
  WorkspaceMember,
} from '../records';
import { apiRequest, pathSegment } from '../transport';
import { asList, asObject, firstChars, isObject, nowIso, textOf, textOr } from '../values';
import { itemsOf, orNull, projectListRequest, unlessEmpty, withoutUnset } from './shared';

// ---- Project memory ------------------------------------------------------------------------

export interface MemoryList {
  items: MemoryItem[];
  summary?: MemoryStats;
}

export interface ListMemoryOptions {
  limit?: number;
  visibility?: string;
}

export async function listMemoryItems(
  address: string,
  projectId: string | null | undefined,
  options: ListMemoryOptions = {},
): Promise<MemoryList> {
  if (!projectId) return { items: [] };
  const query = new URLSearchParams({ limit: String(options.limit || 30) });
  if (options.visibility) query.set('visibility', options.visibility);
  const answer = asObject(
    await apiRequest(
      address,
      `/workspace/projects/${pathSegment(projectId)}/memory-items?${query}`,
    ),
  );
  const list: MemoryList = { items: itemsOf(answer).map(normalizeMemoryItem) };
  const summary = normalizeMemoryStats(answer.summary);
  if (summary) list.summary = summary;
  return list;
}

export interface MemoryItemFields {
  text: string;
  title?: string;
  memoryType?: string;
  visibility?: string;
  sourceSessionId?: string | null;
  sourceTaskId?: string | null;
  sourceArtifactId?: string | null;
  tags?: string[];
  pinned?: boolean;
  importanceScore?: number;
  metadata?: Record<string, unknown>;
}

export async function createMemoryItem(
  address: string,
  projectId: string,
  fields: MemoryItemFields,
): Promise<MemoryItem> {
  const text = textOf(fields.text).trim();
  if (text === '') throw new Error('MEMORY_SUMMARY_REQUIRED');
  const body = withoutUnset({
    title: firstChars(fields.title ? fields.title : text, 160),
    content: text,
    summaryText: firstChars(text, 4000),
    memoryType: fields.memoryType || 'FACT',
    visibility: fields.visibility || 'PROJECT',
    sourceSessionId: unlessEmpty(fields.sourceSessionId),
    sourceTaskId: unlessEmpty(fields.sourceTaskId),
    sourceArtifactId: unlessEmpty(fields.sourceArtifactId),
    tags: fields.tags ?? ['native-client'],
    pinned: fields.pinned,
    importanceScore: fields.importanceScore,
    metadata: fields.metadata,
  });
  const answer = await apiRequest(
    address,
    `/workspace/projects/${pathSegment(projectId)}/memory-items`,
    { method: 'POST', json: body },
  );
  return normalizeMemoryItem(answer);
}

export function deleteMemoryItem(address: string, memoryItemId: string): Promise<unknown> {
  return apiRequest(address, `/workspace/memory-items/${pathSegment(memoryItemId)}`, {
    method: 'DELETE',
  });
}

// ---- Outputs -------------------------------------------------------------------------------

export interface ListArtifactsOptions {
  limit?: number;
  sessionId?: string | null;
  projectId?: string | null;
}

export async function listArtifacts(
  address: string,
  options: ListArtifactsOptions = {},
): Promise<OutputArtifact[]> {
  const query = new URLSearchParams({ limit: String(options.limit || 30) });
  if (options.sessionId) query.set('sessionId', options.sessionId);
  if (options.projectId) query.set('projectId', options.projectId);
  const answer = await apiRequest(address, `/workspace/artifacts?${query}`);
  return itemsOf(answer).map((a) => normalizeArtifact(address, a, options.sessionId || ''));
}

export function saveArtifactToMemory(
  address: string,
  projectId: string,
  artifact: OutputArtifact,
): Promise<MemoryItem> {
  const text = [
    artifact.analysisSummary ?? '',
    artifact.analysisPreview ?? '',
    `Output: ${artifact.title}`,
    artifact.contentKind ? `Kind: ${artifact.contentKind}` : '',
  ]
    .filter((part) => part !== '')
    .join('\n\n');
  return createMemoryItem(address, projectId, {
    text,
    title: artifact.title,
    memoryType: 'FACT',
    visibility: 'PROJECT',
    sourceSessionId: unlessEmpty(artifact.sessionId),
    sourceTaskId: unlessEmpty(artifact.taskId),
    sourceArtifactId: unlessEmpty(artifact.id),
    tags: ['native-client', 'artifact'],
    metadata: {
      source: 'native-artifacts-drawer',
      artifactType: artifact.type,
      parserName: artifact.parserName,
    },
  });
}

// ---- Company goals -------------------------------------------------------------------------

async function findStoredProfileItem(
  address: string,
  projectId: string,
): Promise<Record<string, unknown> | null> {
  const query = new URLSearchParams({ q: COMPANY_PROFILE_TITLE, limit: '20' });
  const answer = await orNull(
    apiRequest(address, `/workspace/projects/${pathSegment(projectId)}/memory-items?${query}`),
  );
  const found = itemsOf(answer).find(
    (item) =>
      isObject(item) &&
      (item.title === COMPANY_PROFILE_TITLE ||
        (Array.isArray(item.tags) && item.tags.includes(COMPANY_PROFILE_TAG))),
  );
  return isObject(found) ? found : null;
}

export async function companyGoals(
  address: string,
  projectId?: string | null,
): Promise<CompanyProfile> {
  const projects = await projectListRequest(address);
  const project =
    projects.find((p) => isObject(p) && projectId && textOf(p.id) === projectId) ?? projects[0];
  if (isObject(project)) {
    const item = await findStoredProfileItem(address, textOf(project.id));
    if (item) {
      const stored = textOr('', item.content, item.summaryText);
      const profile = companyProfileFromText(stored);
      if (profile) return profile;
    }
    return defaultCompanyProfile(project);
  }
  return defaultCompanyProfile();
}

export type CompanyProfileToSave = CompanyProfile & { projectId?: string | null };

/** JSON of the profile with its members in a fixed order, for a stable stored text. */
function profileJson(profile: CompanyProfile): string {
  const ordered = {
    vision: profile.vision,
    mission: profile.mission,
    values: profile.values,
    priorities: profile.priorities.map((p) => ({
      id: p.id,
      title: p.title,
      status: p.status,
      owner: p.owner,
    })),
    goals: profile.goals.map((g) => ({ id: g.id, title: g.title, metric: g.metric, due: g.due })),
  };
  return JSON.stringify(ordered, null, 2);
}

export async function saveCompanyGoals(
  address: string,
  profile: CompanyProfileToSave,
): Promise<CompanyProfile> {
  const projects = await projectListRequest(address);
  const projectId =
    profile.projectId || (isObject(projects[0]) ? textOf(projects[0].id) : '') || '';
  if (projectId === '') throw new Error('PROJECT_REQUIRED_FOR_COMPANY_PROFILE');
  const cleaned = companyProfileForSaving(profile);
  const json = profileJson(cleaned);
  const item = await findStoredProfileItem(address, projectId);
  const body = {
    title: COMPANY_PROFILE_TITLE,
    content: json,
    summaryText: json,
    memoryType: 'DECISION',
    visibility: 'PROJECT',
    tags: ['zarnu', COMPANY_PROFILE_TAG],
    pinned: true,
    importanceScore: 5,
  };
  if (item) {
    await apiRequest(address, `/workspace/memory-items/${pathSegment(textOf(item.id))}`, {
      method: 'PATCH',
      json: body,
    });
  } else {
    await apiRequest(address, `/workspace/projects/${pathSegment(projectId)}/memory-items`, {
      method: 'POST',
      json: body,
    });
  }
  return cleaned;
}

// ---- AI catalogue, members and agent library ----------------------------------------------

export async function agentCatalog(address: string): Promise<CatalogAgent[]> {
  return itemsOf(await apiRequest(address, '/workspace/agent-catalog?stage=v1')).filter(isObject);
}

export async function workspaceMembers(address: string): Promise<WorkspaceMember[]> {
  return itemsOf(await apiRequest(address, '/workspace/members')).filter(isObject);
}

export async function agentLibrarySummary(
  address: string,
  sessionId?: string | null,
): Promise<AgentLibrarySummary> {
  const path = sessionId
    ? `/workspace/agent-library/summary?${new URLSearchParams({ sessionId })}`
    : '/workspace/agent-library/summary';
  return asObject(await apiRequest(address, path));
}

// ---- Connected tools -----------------------------------------------------------------------

export function connectorProviders(address: string): Promise<unknown> {
  return apiRequest(address, '/connectors/providers');
}

export function connectorConnections(address: string): Promise<unknown> {
  return apiRequest(address, '/connectors/my-connections');
}

export function startConnectorOAuth(
  address: string,
  providerId: string,
  returnUrl: string,
): Promise<unknown> {
  return apiRequest(address, '/connectors/oauth/start', {
    method: 'POST',
    json: { provider: providerId, returnUrl },
  });
}

export function testConnector(address: string, providerId: string): Promise<unknown> {
  return apiRequest(address, `/connectors/${pathSegment(providerId)}/test`, {
    method: 'POST',
    json: {},
  });
}

export function disconnectConnector(address: string, providerId: string): Promise<unknown> {
  return apiRequest(address, `/connectors/${pathSegment(providerId)}`, { method: 'DELETE' });
}

// ---- Scheduled hand-offs -------------------------------------------------------------------

export function listSchedules(address: string): Promise<unknown> {
  return apiRequest(address, '/schedules');
}

export async function scheduleHealth(address: string): Promise<ScheduleHealth> {
  return asObject(await apiRequest(address, '/schedules/health'));
}

export interface ScheduleInput {
  triggerType?: string;
  cronExpr?: string | null;
  fireAt?: string | null;
  promptText?: string;
  projectId?: string | null;
  sessionId?: string | null;
  agentId?: string | null;
  enabled?: boolean;
}

export function createSchedule(address: string, input: ScheduleInput): Promise<unknown> {
  return apiRequest(address, '/schedules', {
    method: 'POST',
    json: {
      triggerType: input.triggerType,
      cronExpr: input.cronExpr,
      fireAt: input.fireAt,
      promptText: input.promptText,
      projectId: unlessEmpty(input.projectId),
      sessionId: unlessEmpty(input.sessionId),
      agentId: unlessEmpty(input.agentId),
      enabled: input.enabled ?? true,
    },
  });
}

export function updateSchedule(
  address: string,
  scheduleId: string,
  patch: Record<string, unknown>,
): Promise<unknown> {
  return apiRequest(address, `/schedules/${pathSegment(scheduleId)}`, {
    method: 'PATCH',
    json: patch,
  });
}

export interface RunScheduleOptions {
  projectId?: string | null;
  sessionId?: string | null;
  agentId?: string | null;
}

export function runScheduleNow(
  address: string,
  scheduleId: string,
  options: RunScheduleOptions = {},
): Promise<unknown> {
  return apiRequest(address, `/schedules/${pathSegment(scheduleId)}/run-now`, {
    method: 'POST',
    json: {
      projectId: unlessEmpty(options.projectId),
      sessionId: unlessEmpty(options.sessionId),
      agentId: unlessEmpty(options.agentId),
    },
  });
}

export function deleteSchedule(address: string, scheduleId: string): Promise<unknown> {
  return apiRequest(address, `/schedules/${pathSegment(scheduleId)}`, { method: 'DELETE' });
}

// ---- Approvals -----------------------------------------------------------------------------

/** The id of the first of the workspace's projects, whose approvals are the ones covered; none without projects. */
export function firstProjectId(projects: unknown[]): string | null {
  const first = projects[0];
  return isObject(first) ? textOf(first.id) : null;
}

/**
 * Pending action approvals of the workspace's first project (the only one covered). A caller
 * that already knows that project's id passes it and saves the project lookup.
 */
export async function listApprovals(
  address: string,
  projectId?: string | null,
): Promise<ActionApproval[]> {
  const id =
    projectId === undefined ? firstProjectId(await projectListRequest(address)) : projectId;
  if (id === null) return [];
  const answer = await apiRequest(
    address,
    `/workspace/projects/${pathSegment(id)}/action-approvals`,
  );
  return itemsOf(answer).filter(isObject);
}

export type ApprovalDecision = 'approve' | 'reject';

export function decideApproval(
  address: string,
  approvalId: string,
  decision: ApprovalDecision,
): Promise<unknown> {
  return apiRequest(
    address,
    `/workspace/action-approvals/${pathSegment(approvalId)}/${pathSegment(decision)}`,
    { method: 'POST' },
  );
}

// ---- Derived from the workspace home -------------------------------------------------------

export interface ReportEntry {
  id: string;
  taskId: string;
  title: string;
  summary: string;
  createdAt: string;
}

export interface TeamPulse {
  bossPulse?: string;
  unreadSignals: number;
  signalsToday: number;
  pulseMemoryCount: number;
}

export interface UsageSummary {
  tokensMonth: number;
}

export interface WorkspaceNotification {
  id: string;
  title: string;
  body?: string;
  read: false;
  createdAt: string;
  kind: 'APPROVAL';
}

export interface Reminder {
  id: string;
  kind: string;
  message: string;
  count: number;
  sessionId?: string;
}

async function recentTasks(address: string): Promise<Record<string, unknown>[]> {
  const home = asObject(await apiRequest(address, '/workspace/home'));
  return asList(home.recentTasks).map(asObject);
}

export async function reports(address: string): Promise<ReportEntry[]> {
  return (await recentTasks(address)).map((t) => ({
    id: textOf(t.id),
    taskId: textOf(t.id),
    title: textOr('Task update', t.title),
    summary: textOr('', t.outputText, t.inputText, t.status),
    createdAt: textOr(nowIso(), t.finishedAt, t.updatedAt, t.createdAt),
  }));
}

export async function neuralOverview(address: string): Promise<TeamPulse> {
  const tasks = await recentTasks(address);
  const pulse: TeamPulse = {
    unreadSignals: tasks.filter((t) => normalizeTaskStatus(t.status) === 'RUNNING').length,
    signalsToday: tasks.length,
    pulseMemoryCount: 0,
  };
  const bossPulse = tasks.length > 0 ? textOr('', tasks[0].title) : '';
  if (bossPulse !== '') pulse.bossPulse = bossPulse;
  return pulse;
}

export async function usageSummary(address: string): Promise<UsageSummary> {
  const answer = asObject(await orNull(apiRequest(address, '/workspace/usage/summary')));
  const tokens = Number(answer.monthTokens);
  return { tokensMonth: answer.monthTokens && Number.isFinite(tokens) ? tokens : 0 };
}

async function approvalsOrEmpty(address: string): Promise<ActionApproval[]> {
  return (await orNull(listApprovals(address))) ?? [];
}

export async function notifications(address: string): Promise<WorkspaceNotification[]> {
  return notificationsFrom(await approvalsOrEmpty(address));
}

/** The notifications that approvals make: one for each pending one. */
export function notificationsFrom(approvals: ActionApproval[]): WorkspaceNotification[] {
  return approvals
    .filter((a) => a.status === 'PENDING')
    .map((a) => {
      const n: WorkspaceNotification = {
        id: textOf(a.id),
        title: textOr('Approval needed', a.summary),
        read: false,
        createdAt: textOf(a.createdAt),
        kind: 'APPROVAL',
      };
      if (typeof a.context === 'string') n.body = a.context;
      return n;
    });
}

export async function reminders(address: string): Promise<Reminder[]> {
  return remindersFrom(await approvalsOrEmpty(address));
}

/** The reminder that approvals make: one line while any is pending. */
export function remindersFrom(approvals: ActionApproval[]): Reminder[] {
  const pending = approvals.filter((a) => a.status === 'PENDING').length;
  if (pending === 0) return [];
  return [
    {
      id: 'pending-approvals',
      kind: 'PENDING',
      count: pending,
      message: `${pending} approval${pending === 1 ? '' : 's'} waiting`,
    },
  ];
}
