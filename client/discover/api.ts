// The one seam between the Discover screens and the workspace operations, so views can be
// exercised with a fake in tests.
import {
  agentBoard,
  listApprovals,
  listArtifacts,
  listMemoryItems,
  listTasks,
  neuralOverview,
  outputsSummary,
  reports,
  sessionMembers,
  teamGrowth,
  workspaceHome,
} from '../core';

export const discoverApi = {
  agentBoard,
  listApprovals,
  listArtifacts,
  listMemoryItems,
  listTasks,
  neuralOverview,
  outputsSummary,
  reports,
  sessionMembers,
  teamGrowth,
  workspaceHome,
};

export type DiscoverApi = typeof discoverApi;
