// The AI catalogue, the workspace's human members and the agent library.
import type { AgentLibrarySummary, CatalogAgent, WorkspaceMember } from '../records';
import { apiRequest } from '../transport';
import { asObject, isObject } from '../values';
import { itemsOf } from './shared';

export async function agentCatalog(address: string): Promise<CatalogAgent[]> {
  return itemsOf(await apiRequest(address, '/workspace/agent-catalog?stage=v1')).filter(isObject);
}

export async function workspaceMembers(address: string): Promise<WorkspaceMember[]> {
  return itemsOf(await apiRequest(address, '/workspace/members')).filter(isObject);
}

export async function agentLibrarySummary(
  address: string,
  sessionId?: string | null,
): Promise<AgentLibrarySummary> {
  const path = sessionId
    ? `/workspace/agent-library/summary?${new URLSearchParams({ sessionId })}`
    : '/workspace/agent-library/summary';
  return asObject(await apiRequest(address, path));
}
