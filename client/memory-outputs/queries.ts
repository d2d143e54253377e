// Reads of the memory and outputs drawers. Both lists are read while their drawers are closed
// too (see ClosedDrawerReads), so they open on cached data.
import { useQuery } from '@tanstack/react-query';
import { cacheKeys, listArtifacts, listMemoryItems, useAppStore } from '../core';

export function useMemoryItems() {
  const url = useAppStore((s) => s.backendUrl);
  const projectId = useAppStore((s) => s.currentProjectId);
  return useQuery({
    queryKey: cacheKeys.projectMemory(url, projectId),
    queryFn: () => listMemoryItems(url, projectId, { limit: 30 }),
    enabled: !!projectId,
  });
}

export function useOutputs() {
  const url = useAppStore((s) => s.backendUrl);
  const sessionId = useAppStore((s) => s.currentSessionId);
  const projectId = useAppStore((s) => s.currentProjectId);
  return useQuery({
    queryKey: cacheKeys.outputs(url, sessionId, projectId),
    // The chat's outputs; the whole project's only while no chat is open.
    queryFn: () =>
      listArtifacts(url, { sessionId, projectId: sessionId ? null : projectId, limit: 30 }),
    enabled: !!sessionId || !!projectId,
  });
}

/** Keeps the memory and outputs lists current while their drawers are closed. Draws nothing. */
export function ClosedDrawerReads(): null {
  useMemoryItems();
  useOutputs();
  return null;
}
