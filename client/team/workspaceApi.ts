// The seam between the workspace screens (Discover, Me, approvals, reminders) and the workspace
// operations, so views can be exercised with a fake in tests.
import { WorkspaceApi } from '../core';

export const workspaceApi = WorkspaceApi;
