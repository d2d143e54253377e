// The normalised workspace records that views work with, and the records the store holds.

/** A JSON object as the server sends it. Pass-through records keep every member. */
export type ServerRecord = Record<string, unknown>;

// ---- Store records -------------------------------------------------------------------------

export interface BackendHealth {
  online: boolean;
  latencyMs?: number;
  url: string;
}

export interface ReplyQuote {
  id: string;
  /** First 80 characters of the quoted message. */
  text: string;
}

export interface ActivityReply {
  id: string;
  agentName?: string;
  text: string;
  streaming: boolean;
  receivedAt: string;
}

export interface ActivityOutput {
  id: string;
  title: string;
  type?: string;
  downloadUrl?: string;
  receivedAt: string;
}

export type DroppedItemKind = 'file' | 'image' | 'url' | 'text' | 'voice' | 'screenshot';
export type DroppedItemStatus = 'uploading' | 'uploaded' | 'failed' | 'cancelled';

export interface DroppedItem {
  id: string;
  kind: DroppedItemKind;
  name: string;
  mime?: string;
  size?: number;
  serverId?: string;
  localPath?: string;
  sessionId?: string;
  uploadedAt: string;
  status: DroppedItemStatus;
  error?: string;
}

/** How far a file's native upload has got: bytes sent of its size (0 while unknown). */
export interface UploadProgress {
  sent: number;
  total: number;
}

// ---- Workspace records ---------------------------------------------------------------------

export interface WorkspaceProject {
  id: string;
  professionId: string;
  name: string;
  createdAt: string;
}

export type ChatType = 'DIRECT' | 'GROUP';

export interface ChatSession {
  id: string;
  projectId: string;
  type: ChatType;
  name: string;
  memberId?: string;
  lastMessageAt: string;
  unreadCount: number;
}

export type ReportPolicy = 'always' | 'silent' | 'on_complete';

export interface SessionSettings {
  sessionId: string;
  projectId: string;
  name: string;
  type: ChatType;
  pinned: boolean;
  memberCount: number;
  createdAt: string;
  reportPolicy: ReportPolicy;
  governanceLevel: string;
}

export type TaskStatus =
  'QUEUED' | 'RUNNING' | 'BLOCKED' | 'PAUSED' | 'SUCCESS' | 'FAILED' | 'CANCELLED';

export interface WorkspaceTask {
  id: string;
  projectId: string | null;
  sessionId: string | null;
  agentId: string | null;
  title: string;
  agent?: string;
  status: TaskStatus;
  inputText: string | null;
  outputText: string | null;
  outputJson: unknown;
  workPackageKind?: string;
  routeSource: string | null;
  startedAt: string | null;
  finishedAt: string | null;
  createdAt: string;
}

export type TraceType =
  | 'STATUS'
  | 'THOUGHT'
  | 'TOOL_CALL'
  | 'TOOL_RESULT'
  | 'TOOL_ERROR'
  | 'APPROVAL_REQUEST'
  | 'APPROVAL_RESULT'
  | 'MEMORY_HIT'
  | 'MEMORY_FEEDBACK'
  | 'NOTE';

export interface TaskTrace {
  id: string;
  taskId: string;
  type: TraceType;
  agentId?: string;
  title?: string;
  content: string;
  toolName?: string;
  metadata?: unknown;
  createdAt: string;
}

export interface TaskHandoff {
  id: string;
  sessionId: string;
  fromTaskId: string;
  toTaskId: string | null;
  fromSessionAgentId: string | null;
  toSessionAgentId: string | null;
  status: string;
  title: string;
  instruction: string | null;
  contextSummary: string | null;
  payload: unknown;
  createdAt: string;
  updatedAt?: string;
}

export interface TaskAuditSummary {
  totalTraces: number;
  approvalsCount: number;
  memoryHits: number;
  toolCallsCount: number;
  handoffCount: number;
}

export interface TaskAudit {
  task: WorkspaceTask;
  traces: TaskTrace[];
  handoffs: TaskHandoff[];
  summary: TaskAuditSummary;
}

export type ApprovalRisk = 'LOW' | 'MEDIUM' | 'HIGH';
export type ApprovalCardStatus = 'PENDING' | 'APPROVED' | 'REJECTED';
export type QualityStatus = 'PASS' | 'NEEDS_REVIEW' | 'BLOCKED';

export interface ApprovalCard {
  type: 'APPROVAL';
  approvalId: string;
  taskId?: string;
  title?: string;
  summary?: string;
  risk: ApprovalRisk;
  status: ApprovalCardStatus;
}

export interface SourceCard {
  type: 'SOURCE';
  sourceId: string;
  sourceTitle: string;
  sourceUrl?: string;
  noteText?: string;
}

export interface OutputCard {
  type: 'OUTPUT';
  artifactId: string;
  artifactTitle: string;
  downloadUrl: string;
  analysisSummary?: string;
  qualityStatus?: QualityStatus;
  qualityScore?: number;
  qualityReviewRequired: boolean;
  qualityFailedCheckKeys?: string[];
}

export interface HandoffCard {
  type: 'HANDOFF';
  taskId?: string;
  fromAgent?: string;
  toAgent?: string;
  reason?: string;
}

export interface PlanCard {
  type: 'PLAN';
  taskId?: string;
  proposalText?: string;
}

export interface TaskCard {
  type: 'TASK';
  taskId: string;
  title?: string;
  status?: string;
  workPackageKind?: string;
}

export type MessageCard =
  ApprovalCard | SourceCard | OutputCard | HandoffCard | PlanCard | TaskCard;

export type MessageRole = 'user' | 'assistant' | 'system';

export interface ChatMessage {
  id: string;
  role: MessageRole;
  /** A word from the system about the team's work: a task that failed, or a note on a reply. */
  notice?: 'failure' | 'info';
  /** The teammate is still writing it: the text grows until the flag goes. */
  streaming?: true;
  agentId?: string;
  text: string;
  createdAt: string;
  card?: MessageCard;
}

export type SessionAgentState = 'running' | 'idle';

export interface SessionAgent {
  agentId: string;
  sessionId?: string;
  sourceAgentId?: string;
  name: string;
  avatar: string;
  state: SessionAgentState;
  currentTaskTitle?: string;
  lastGrowth?: string;
}

export type MemoryType =
  'FACT' | 'PREFERENCE' | 'CONSTRAINT' | 'DECISION' | 'RISK' | 'GLOSSARY' | 'CUSTOM';
export type MemoryVisibility = 'PRIVATE' | 'PROJECT';
export type MemorySource = 'MANUAL' | 'SESSION_SUMMARY' | 'TASK_OUTPUT' | 'ARTIFACT';
export type MemoryApprovalStatus = 'DRAFT' | 'PENDING' | 'APPROVED' | 'REJECTED';

export interface MemoryItem {
  id: string;
  projectId: string;
  title: string;
  type: MemoryType;
  visibility: MemoryVisibility;
  summary: string;
  content: string;
  source: MemorySource;
  sourceSessionId: string | null;
  sourceTaskId: string | null;
  sourceArtifactId: string | null;
  tags: unknown[];
  pinned: boolean;
  importanceScore?: number;
  approvalStatus?: MemoryApprovalStatus;
  createdAt: string;
  updatedAt?: string;
}

export interface MemoryStats {
  total: number;
  pinned: number;
  synced: number;
  privateCount: number;
  pending: number;
  draft: number;
  rejected: number;
  approved: number;
}

export interface OutputArtifact {
  id: string;
  sessionId: string;
  taskId?: string;
  type: string;
  memoryItemId?: string;
  contentKind?: string;
  analysisStatus?: string;
  analysisSummary?: string;
  analysisPreview?: string;
  parserName?: string;
  isExtractedText: boolean;
  title: string;
  downloadUrl: string;
  createdAt: string;
}

export type PriorityStatus = 'now' | 'next' | 'later';

export interface CompanyPriority {
  id: string;
  title: string;
  status: PriorityStatus;
  owner?: string;
}

export interface CompanyGoal {
  id: string;
  title: string;
  metric?: string;
  due?: string;
}

export interface CompanyProfile {
  vision: string;
  mission: string;
  values: string[];
  priorities: CompanyPriority[];
  goals: CompanyGoal[];
}

export interface TaskTemplate {
  id: string;
  title: string;
  category: string;
  description: string;
  estimatedCostUsd: number;
  estimatedDurationS: number;
  usedCount: number;
}

export interface LanguageHint {
  language: 'zh' | 'en';
  confidence: number;
  source: 'native-client';
}

// ---- Records passed through from the server (members that views read; the rest kept) -----

export interface SessionMemory extends ServerRecord {
  summaryText?: string;
  confirmedFacts?: unknown[];
  openQuestions?: unknown[];
  preferredStyle?: Record<string, unknown>;
}

/** The part of a chat's workflow that the user edits and saves back. */
export interface WorkflowConfig {
  entryNodeKey?: string;
  workflowRules?: unknown[];
  workflowNodes?: unknown[];
  workflowEdges?: unknown[];
  agentKeyMap?: Record<string, unknown>;
  approvalPolicy?: unknown;
}

export interface SessionWorkflow extends ServerRecord, WorkflowConfig {
  sessionId?: string;
  isCustomized?: boolean;
}

export type WorkspaceBootstrap = ServerRecord & { user?: { name?: string; email?: string } };
export type ActionApproval = ServerRecord;
export type CatalogAgent = ServerRecord;
export type WorkspaceMember = ServerRecord;
export type AgentLibrarySummary = ServerRecord;
export type ConnectorProvider = ServerRecord;
export type ConnectorConnection = ServerRecord;
export type Schedule = ServerRecord;
export type ScheduleHealth = ServerRecord;
