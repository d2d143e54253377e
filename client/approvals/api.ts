// The one seam between the approvals screens and the workspace operations, so views can be
// exercised with a fake in tests.
import { decideApproval, listApprovals, projectList } from '../core';

export const approvalsApi = { listApprovals, decideApproval, projectList };
