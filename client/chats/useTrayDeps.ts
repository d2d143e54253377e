import { useQueryClient } from '@tanstack/react-query';
import { useCallback } from 'react';
import { announce, cacheFamily, makeLocalId, useAppStore } from '../core';
import { chatsApi } from './api';
import type { TrayDeps } from './trayFlows';

/** The store, cache and announcer as the tray flows need them, read at the moment a flow starts. */
export function useTrayDeps(): () => TrayDeps {
  const queryClient = useQueryClient();
  return useCallback(() => {
    const s = useAppStore.getState();
    return {
      locale: s.locale,
      backendUrl: s.backendUrl,
      currentProjectId: s.currentProjectId,
      currentSessionId: s.currentSessionId,
      addItem: s.addItem,
      updateItem: s.updateItem,
      makeId: () => makeLocalId('it'),
      now: () => new Date(),
      announce,
      invalidateArtifacts: () =>
        void queryClient.invalidateQueries({ queryKey: cacheFamily('native-artifacts') }),
      workspaceHome: (url) => chatsApi.workspaceHome(url),
    };
  }, [queryClient]);
}
