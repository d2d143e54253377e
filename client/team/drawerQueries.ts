// Cache keys and reads of the connectors, schedules, memory and outputs drawers. The memory and
// outputs lists are read while their drawers are closed too (see ClosedDrawerReads), so they
// open on cached data.
import { useQuery } from '@tanstack/react-query';
import {
  connectorConnections,
  connectorProviders,
  listArtifacts,
  listMemoryItems,
  listSchedules,
  scheduleHealth,
  useAppStore,
} from '../core';

export const drawerKeys = {
  connectorProviders: (url: string) => ['native-connectors-providers', url] as const,
  connectorConnections: (url: string) => ['native-connectors-connections', url] as const,
  schedules: (url: string) => ['native-schedules', url] as const,
  scheduleHealth: (url: string) => ['native-schedules-health', url] as const,
  memory: (url: string, projectId: string | null) =>
    ['native-memory-items', url, projectId] as const,
  outputs: (url: string, sessionId: string | null, projectId: string | null) =>
    ['native-artifacts', url, sessionId, projectId] as const,
};

export function useConnectorProviders(url: string) {
  return useQuery({
    queryKey: drawerKeys.connectorProviders(url),
    queryFn: () => connectorProviders(url),
  });
}

export function useConnectorConnections(url: string) {
  return useQuery({
    queryKey: drawerKeys.connectorConnections(url),
    queryFn: () => connectorConnections(url),
  });
}

export function useScheduleList(url: string) {
  return useQuery({
    queryKey: drawerKeys.schedules(url),
    queryFn: () => listSchedules(url),
    retry: false,
  });
}

export function useScheduleHealth(url: string) {
  return useQuery({
    queryKey: drawerKeys.scheduleHealth(url),
    queryFn: () => scheduleHealth(url),
    retry: false,
  });
}

export function useMemoryItems() {
  const url = useAppStore((s) => s.backendUrl);
  const projectId = useAppStore((s) => s.currentProjectId);
  return useQuery({
    queryKey: drawerKeys.memory(url, projectId),
    queryFn: () => listMemoryItems(url, projectId, { limit: 30 }),
    enabled: !!projectId,
  });
}

export function useOutputs() {
  const url = useAppStore((s) => s.backendUrl);
  const sessionId = useAppStore((s) => s.currentSessionId);
  const projectId = useAppStore((s) => s.currentProjectId);
  return useQuery({
    queryKey: drawerKeys.outputs(url, sessionId, projectId),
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
