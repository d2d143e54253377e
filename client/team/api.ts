// The one seam between the team screens and the workspace operations, so views and flows can be
// exercised with a fake in tests.
import {
  addSessionAgent,
  agentBoard,
  agentCatalog,
  agentLibrarySummary,
  listArtifacts,
  listMemoryItems,
  listTasks,
  openDirectSession,
  postSessionToolResult,
  sessionMemory,
  sessionMembers,
  updateSessionAgent,
  updateSessionMemory,
  workspaceHome,
  workspaceMembers,
} from '../core';

export const teamApi = {
  workspaceHome,
  agentBoard,
  agentCatalog,
  workspaceMembers,
  agentLibrarySummary,
  sessionMemory,
  listMemoryItems,
  listTasks,
  sessionMembers,
  listArtifacts,
  addSessionAgent,
  openDirectSession,
  updateSessionAgent,
  updateSessionMemory,
  postSessionToolResult,
};

export type TeamApi = typeof teamApi;
