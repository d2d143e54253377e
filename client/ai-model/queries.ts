// Reads of the AI model section.
import { useQuery } from '@tanstack/react-query';
import { cacheKeys, modelSettingsRead, offeredModels } from '../core';

export function useModelSettings(url: string) {
  return useQuery(modelSettingsRead(url));
}

/** The saved model server's models; nothing while none is saved, and no retries (the list only helps typing). */
export function useOfferedModels(url: string, enabled: boolean) {
  return useQuery({
    queryKey: cacheKeys.offeredModels(url),
    queryFn: () => offeredModels(url),
    enabled,
    staleTime: 60_000,
    retry: false,
  });
}
