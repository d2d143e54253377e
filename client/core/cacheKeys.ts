// Every key of the query cache, built here and nowhere else. A key is a list led by its family
// name ("session-detail"); invalidation matches by prefix, so `cacheFamily(name)` reaches every
// key of a family whatever follows. A few families are read under more than one shape (with
// and without the server address, or with a kept part appended); each shape has its own
// builder, and the family reaches them all.

type Id = string | null;

export const cacheKeys = {
  // The workspace
  workspaceHome: (url: string) => ['workspace-home', url] as const,
  /** The workspace home as the members drawer and chat information read it. */
  workspaceHomeBare: () => ['workspace-home'] as const,
  /** The project list kept under the home's key for the polls (see keptReads). */
  keptProjects: (url: string) => ['workspace-home', url, 'projects'] as const,
  bootstrap: () => ['bootstrap'] as const,
  usage: () => ['usage'] as const,
  workspaceMembers: (url: string) => ['workspace-members', url] as const,
  agentCatalog: (url: string) => ['agent-catalog', url] as const,
  /** The agent library as the team page reads it: for the chat it shows (or none). */
  librarySummaryOfChat: (chatId: Id) => ['agent-library-summary', chatId] as const,
  /** The agent library as the Me page reads it: for the whole workspace. */
  librarySummaryOfServer: (url: string) => ['agent-library-summary', url] as const,
  notifications: () => ['notifications'] as const,
  /** The notifications as the Me page reads them. */
  notificationsOfServer: (url: string) => ['notifications', url] as const,

  // A chat
  chatDetail: (url: string, chatId: Id) => ['session-detail', url, chatId] as const,
  /** The chat's own record, kept under its detail so invalidating the detail reads it again. */
  keptChatRecord: (url: string, chatId: string) => ['session-detail', url, chatId, 'chat'] as const,
  chatTasks: (url: string, chatId: Id) => ['session-tasks', url, chatId] as const,
  chatAgents: (url: string, chatId: Id) => ['agent-board', url, chatId] as const,
  /** The chat's AI members as the team screens, team growth and chat information read them. */
  chatAgentsBare: (chatId: Id) => ['agent-board', chatId] as const,
  /** The member list kept under the chat's AI members for naming its tasks (see keptReads). */
  keptChatMembers: (url: string, chatId: string) =>
    ['agent-board', url, chatId, 'members'] as const,
  chatMemory: (url: string, chatId: string) => ['session-memory', url, chatId] as const,
  chatSettings: (chatId: string) => ['group-settings', chatId] as const,
  chatWorkflow: (url: string, chatId: Id) => ['native-workflow', url, chatId] as const,
  taskAudit: (url: string, taskId: string) => ['native-task-audit', url, taskId] as const,
  templates: (url: string) => ['native-templates', url] as const,

  // Teammates
  memberMemory: (url: string, projectId: Id) => ['member-profile-memory', url, projectId] as const,
  memberOutputs: (url: string, projectId: Id, chatId: Id) =>
    ['member-profile-artifacts', url, projectId, chatId] as const,

  // Discover, boss brief, team growth
  reports: (url: string, chatId: Id) => ['reports', url, chatId] as const,
  /** The reports as the boss brief reads them. */
  reportsBare: () => ['reports'] as const,
  neuralOverview: (url: string) => ['neural-overview', url] as const,
  /** The team pulse as the team activity drawer reads it. */
  neuralOverviewBare: () => ['neural-overview'] as const,
  recentOutputs: (url: string, projectId: Id, chatId: Id) =>
    ['artifacts', url, projectId, chatId] as const,
  recentMemory: (url: string, projectId: Id) => ['memory-items', url, projectId] as const,
  outputsSummary: (url: string, since: string) => ['outputs-summary', url, since] as const,
  teamGrowth: (url: string, since: string) => ['team-growth', url, since] as const,

  // Approvals and reminders
  /** The pending approvals the approvals page, the reminders banner and the alerts share. */
  approvals: () => ['approvals'] as const,
  /** The approvals as Discover reads them. */
  approvalsOfChat: (url: string, chatId: Id) => ['approvals', url, chatId] as const,
  reminders: () => ['reminders'] as const,

  // The workspace drawers
  projectMemory: (url: string, projectId: Id) => ['native-memory-items', url, projectId] as const,
  projectMemoryCount: (url: string, projectId: Id) =>
    ['native-memory-items', url, projectId, 'count'] as const,
  outputs: (url: string, chatId: Id, projectId: Id) =>
    ['native-artifacts', url, chatId, projectId] as const,
  outputsCount: (url: string, chatId: Id, projectId: Id) =>
    ['native-artifacts', url, chatId, projectId, 'count'] as const,
  companyGoals: (url: string, projectId: Id) => ['native-company-goals', url, projectId] as const,
  connectorProviders: (url: string) => ['native-connectors-providers', url] as const,
  connectorConnections: (url: string) => ['native-connectors-connections', url] as const,
  schedules: (url: string) => ['native-schedules', url] as const,
  scheduleHealth: (url: string) => ['native-schedules-health', url] as const,

  // The team's language model
  modelSettings: (url: string) => ['model-settings', url] as const,
  offeredModels: (url: string) => ['model-offered', url] as const,
};

/** The leading names of the cache keys. */
export type CacheFamily = ReturnType<(typeof cacheKeys)[keyof typeof cacheKeys]>[0];

/** The prefix of every key of a family, for invalidating them all. */
export function cacheFamily<F extends CacheFamily>(family: F): readonly [F] {
  return [family];
}

/** Whether a key belongs to a family. */
export function inCacheFamily(key: readonly unknown[], family: CacheFamily): boolean {
  return key[0] === family;
}
