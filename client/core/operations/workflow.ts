// A group chat's workflow: read, save, or replace with a recommended collaboration template.
import type { SessionWorkflow, WorkflowConfig } from '../records';
import { apiRequest } from '../transport';
import { asObject } from '../values';
import { sessionPath } from './shared';

export async function sessionWorkflow(
  address: string,
  sessionId: string,
): Promise<SessionWorkflow> {
  return asObject(await apiRequest(address, `${sessionPath(sessionId)}/workflow-config`));
}

export type { WorkflowConfig };

export function saveSessionWorkflow(
  address: string,
  sessionId: string,
  config: WorkflowConfig,
): Promise<unknown> {
  return apiRequest(address, `${sessionPath(sessionId)}/workflow-config`, {
    method: 'PATCH',
    json: {
      entryNodeKey: config.entryNodeKey,
      workflowRules: config.workflowRules,
      workflowNodes: config.workflowNodes,
      workflowEdges: config.workflowEdges,
      agentKeyMap: config.agentKeyMap,
      approvalPolicy: config.approvalPolicy,
    },
  });
}

export async function applyRecommendedWorkflow(
  address: string,
  sessionId: string,
  templateId: string,
): Promise<SessionWorkflow> {
  await apiRequest(address, `${sessionPath(sessionId)}/collaboration-template/apply`, {
    method: 'POST',
    json: { templateId, replaceExisting: true },
  });
  return sessionWorkflow(address, sessionId);
}
