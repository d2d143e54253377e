// The one seam between the Me page and the workspace operations, so it can be exercised with a
// fake in tests.
import {
  agentLibrarySummary,
  connectorProviders,
  neuralOverview,
  notifications,
  signOut,
  usageSummary,
  workspaceBootstrap,
  workspaceHome,
  workspaceMembers,
} from '../core';

export const meApi = {
  agentLibrarySummary,
  connectorProviders,
  neuralOverview,
  notifications,
  signOut,
  usageSummary,
  workspaceBootstrap,
  workspaceHome,
  workspaceMembers,
};

export type MeApi = typeof meApi;
