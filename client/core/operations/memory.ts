// Project memory: list, write and delete memory items.
import { normalizeMemoryItem, normalizeMemoryStats } from '../normalize';
import type { MemoryItem, MemoryStats } from '../records';
import { apiRequest, pathSegment } from '../transport';
import { asObject, firstChars, textOf } from '../values';
import { itemsOf, unlessEmpty, withoutUnset } from './shared';

export interface MemoryList {
  items: MemoryItem[];
  summary?: MemoryStats;
}

export interface ListMemoryOptions {
  limit?: number;
  visibility?: string;
}

export async function listMemoryItems(
  address: string,
  projectId: string | null | undefined,
  options: ListMemoryOptions = {},
): Promise<MemoryList> {
  if (!projectId) return { items: [] };
  const query = new URLSearchParams({ limit: String(options.limit || 30) });
  if (options.visibility) query.set('visibility', options.visibility);
  const answer = asObject(
    await apiRequest(
      address,
      `/workspace/projects/${pathSegment(projectId)}/memory-items?${query}`,
    ),
  );
  const list: MemoryList = { items: itemsOf(answer).map(normalizeMemoryItem) };
  const summary = normalizeMemoryStats(answer.summary);
  if (summary) list.summary = summary;
  return list;
}

export interface MemoryItemFields {
  text: string;
  title?: string;
  memoryType?: string;
  visibility?: string;
  sourceSessionId?: string | null;
  sourceTaskId?: string | null;
  sourceArtifactId?: string | null;
  tags?: string[];
  pinned?: boolean;
  importanceScore?: number;
  metadata?: Record<string, unknown>;
}

export async function createMemoryItem(
  address: string,
  projectId: string,
  fields: MemoryItemFields,
): Promise<MemoryItem> {
  const text = textOf(fields.text).trim();
  if (text === '') throw new Error('MEMORY_SUMMARY_REQUIRED');
  const body = withoutUnset({
    title: firstChars(fields.title ? fields.title : text, 160),
    content: text,
    summaryText: firstChars(text, 4000),
    memoryType: fields.memoryType || 'FACT',
    visibility: fields.visibility || 'PROJECT',
    sourceSessionId: unlessEmpty(fields.sourceSessionId),
    sourceTaskId: unlessEmpty(fields.sourceTaskId),
    sourceArtifactId: unlessEmpty(fields.sourceArtifactId),
    tags: fields.tags ?? ['native-client'],
    pinned: fields.pinned,
    importanceScore: fields.importanceScore,
    metadata: fields.metadata,
  });
  const answer = await apiRequest(
    address,
    `/workspace/projects/${pathSegment(projectId)}/memory-items`,
    { method: 'POST', json: body },
  );
  return normalizeMemoryItem(answer);
}

export function deleteMemoryItem(address: string, memoryItemId: string): Promise<unknown> {
  return apiRequest(address, `/workspace/memory-items/${pathSegment(memoryItemId)}`, {
    method: 'DELETE',
  });
}
