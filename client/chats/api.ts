// The one seam between the chats screens and the workspace operations, so views and flows
// can be exercised with a fake in tests.
import {
  agentBoard,
  decideApproval,
  ensureQuickdropSession,
  listTasks,
  listTemplates,
  messageAction,
  postSessionToolResult,
  retryTask,
  sendQuickMessage,
  sessionDetail,
  sourceAction,
  startFromTemplate,
  taskAudit,
  updateSessionMemory,
  uploadArtifactFile,
  workspaceHome,
} from '../core';

export type { WorkspaceHome } from '../core';

export const chatsApi = {
  workspaceHome,
  sessionDetail,
  listTasks: (url: string, sessionId: string) => listTasks(url, sessionId),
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
