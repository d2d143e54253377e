// The one seam between the chats screens and the workspace operations, so views and flows
// can be exercised with a fake in tests.
import {
  agentBoard,
  chatRecord,
  decideApproval,
  ensureQuickdropSession,
  listTasks,
  listTemplates,
  messageAction,
  postSessionToolResult,
  projectList,
  retryTask,
  sendQuickMessage,
  sessionDetail,
  sessionMembers,
  sourceAction,
  startFromTemplate,
  taskAudit,
  updateSessionMemory,
  uploadArtifactFile,
  workspaceHome,
} from '../core';

export type { WorkspaceHome } from '../core';

export const chatsApi = {
  workspaceHome: (url: string, projects?: Promise<unknown[]>) => workspaceHome(url, projects),
  projectList,
  sessionDetail: (url: string, sessionId: string, record?: Promise<unknown>) =>
    sessionDetail(url, sessionId, record),
  chatRecord,
  listTasks: (url: string, sessionId: string, members?: Promise<unknown[]>) =>
    listTasks(url, sessionId, members),
  sessionMembers,
  agentBoard,
  ensureQuickdropSession,
  sendQuickMessage,
  listTemplates,
  startFromTemplate,
  postSessionToolResult,
  uploadArtifactFile: (
    url: string,
    file: File,
    targets: { projectId: string; sessionId?: string },
  ) => uploadArtifactFile(url, file, targets),
  decideApproval,
  sourceAction: (
    url: string,
    sourceId: string,
    action: string,
    context: { sessionId?: string; projectId?: string; title?: string; url?: string },
  ) => sourceAction(url, sourceId, action, context),
  messageAction,
  updateSessionMemory,
  taskAudit,
  retryTask,
};
