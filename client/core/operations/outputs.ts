// Outputs of the workspace, and saving one into project memory.
import { normalizeArtifact } from '../normalize';
import type { MemoryItem, OutputArtifact } from '../records';
import { apiRequest } from '../transport';
import { itemsOf, unlessEmpty } from './shared';
import { createMemoryItem } from './memory';

export interface ListArtifactsOptions {
  limit?: number;
  sessionId?: string | null;
  projectId?: string | null;
}

export async function listArtifacts(
  address: string,
  options: ListArtifactsOptions = {},
): Promise<OutputArtifact[]> {
  const query = new URLSearchParams({ limit: String(options.limit || 30) });
  if (options.sessionId) query.set('sessionId', options.sessionId);
  if (options.projectId) query.set('projectId', options.projectId);
  const answer = await apiRequest(address, `/workspace/artifacts?${query}`);
  return itemsOf(answer).map((a) => normalizeArtifact(address, a, options.sessionId || ''));
}

export function saveArtifactToMemory(
  address: string,
  projectId: string,
  artifact: OutputArtifact,
): Promise<MemoryItem> {
  const text = [
    artifact.analysisSummary ?? '',
    artifact.analysisPreview ?? '',
    `Output: ${artifact.title}`,
    artifact.contentKind ? `Kind: ${artifact.contentKind}` : '',
  ]
    .filter((part) => part !== '')
    .join('\n\n');
  return createMemoryItem(address, projectId, {
    text,
    title: artifact.title,
    memoryType: 'FACT',
    visibility: 'PROJECT',
    sourceSessionId: unlessEmpty(artifact.sessionId),
    sourceTaskId: unlessEmpty(artifact.taskId),
    sourceArtifactId: unlessEmpty(artifact.id),
    tags: ['native-client', 'artifact'],
    metadata: {
      source: 'native-artifacts-drawer',
      artifactType: artifact.type,
      parserName: artifact.parserName,
    },
  });
}
