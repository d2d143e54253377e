// The workspace operations grouped in one catalogue; every operation takes the server address first.
import { authMe, loginWithLocalQa, loginWithPassword, signOut } from '../transport';
import * as activity from './activity';
import * as approvals from './approvals';
import * as chatMembers from './chatMembers';
import * as chatMemory from './chatMemory';
import * as chats from './chats';
import * as connectors from './connectors';
import * as goals from './goals';
import * as insights from './insights';
import * as memory from './memory';
import * as messages from './messages';
import * as model from './model';
import * as modelChanges from './modelChanges';
import * as outputs from './outputs';
import * as schedules from './schedules';
import * as tasks from './tasks';
import * as team from './team';
import * as templates from './templates';
import * as upload from './upload';
import * as workflow from './workflow';
import * as workspace from './workspace';

export const WorkspaceApi = {
  loginWithPassword,
  loginWithLocalQa,
  authMe,
  signOut,
  workspaceBootstrap: workspace.workspaceBootstrap,
  bootstrap: workspace.bootstrap,
  workspaceHome: workspace.workspaceHome,
  projectList: workspace.projectList,
  ensureQuickdropSession: workspace.ensureQuickdropSession,
  sessionDetail: chats.sessionDetail,
  chatRecord: chats.chatRecord,
  sessionSettings: chats.sessionSettings,
  updateSession: chats.updateSession,
  openDirectSession: chats.openDirectSession,
  agentBoard: chatMembers.agentBoard,
  sessionMembers: chatMembers.sessionMembers,
  addSessionAgent: chatMembers.addSessionAgent,
  updateSessionAgent: chatMembers.updateSessionAgent,
  sessionWorkflow: workflow.sessionWorkflow,
  saveSessionWorkflow: workflow.saveSessionWorkflow,
  applyRecommendedWorkflow: workflow.applyRecommendedWorkflow,
  listTemplates: templates.listTemplates,
  useTemplate: templates.useTemplate,
  listTasks: tasks.listTasks,
  taskAudit: tasks.taskAudit,
  retryTask: tasks.retryTask,
  sendMessage: messages.sendMessage,
  sendQuickMessage: messages.sendQuickMessage,
  messageAction: messages.messageAction,
  sourceAction: messages.sourceAction,
  sessionMemory: chatMemory.sessionMemory,
  patchSessionMemory: chatMemory.patchSessionMemory,
  updateSessionMemory: chatMemory.updateSessionMemory,
  postSessionToolResult: chatMemory.postSessionToolResult,
  uploadArtifactFile: upload.uploadArtifactFile,
  listMemoryItems: memory.listMemoryItems,
  createMemoryItem: memory.createMemoryItem,
  deleteMemoryItem: memory.deleteMemoryItem,
  listArtifacts: outputs.listArtifacts,
  saveArtifactToMemory: outputs.saveArtifactToMemory,
  companyGoals: goals.companyGoals,
  saveCompanyGoals: goals.saveCompanyGoals,
  agentCatalog: team.agentCatalog,
  workspaceMembers: team.workspaceMembers,
  agentLibrarySummary: team.agentLibrarySummary,
  connectorProviders: connectors.connectorProviders,
  connectorConnections: connectors.connectorConnections,
  startConnectorOAuth: connectors.startConnectorOAuth,
  testConnector: connectors.testConnector,
  disconnectConnector: connectors.disconnectConnector,
  listSchedules: schedules.listSchedules,
  scheduleHealth: schedules.scheduleHealth,
  createSchedule: schedules.createSchedule,
  updateSchedule: schedules.updateSchedule,
  runScheduleNow: schedules.runScheduleNow,
  deleteSchedule: schedules.deleteSchedule,
  listApprovals: approvals.listApprovals,
  decideApproval: approvals.decideApproval,
  reports: activity.reports,
  neuralOverview: activity.neuralOverview,
  usageSummary: activity.usageSummary,
  notifications: approvals.notifications,
  reminders: approvals.reminders,
  outputsSummary: insights.outputsSummary,
  teamGrowth: insights.teamGrowth,
  modelSettings: model.modelSettings,
  saveModelSettings: modelChanges.saveModelSettings,
  returnToSimulatedTeam: modelChanges.returnToSimulatedTeam,
  testModelConnection: modelChanges.testModelConnection,
  offeredModels: modelChanges.offeredModels,
} as const;

export type WorkspaceApiCatalogue = typeof WorkspaceApi;
