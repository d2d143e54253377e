// The pending approvals, one read shared by the reminders banner and the approval alerts.
import type { QueryClient } from '@tanstack/react-query';
import { cacheKeys, firstProjectId, keptProjects, type ActionApproval } from '../core';
import { approvalsApi } from './api';

/** How long one approvals read serves the reminders banner and the approval alerts together. */
export const SHARED_APPROVALS_FRESH_MS = 20_000;

/**
 * The pending approvals for the reminders banner and the approval alerts: both poll every 30 s,
 * so one read serves both. The first project, which approvals hang on, comes from the kept
 * project list, which is read again after a read under it failed.
 */
export async function readSharedApprovals(
  cache: QueryClient,
  url: string,
): Promise<ActionApproval[]> {
  return cache.fetchQuery({
    queryKey: cacheKeys.approvals(),
    staleTime: SHARED_APPROVALS_FRESH_MS,
    queryFn: async () => {
      const projects = await keptProjects(cache, url, approvalsApi.projectList);
      try {
        return await approvalsApi.listApprovals(url, firstProjectId(projects));
      } catch (error) {
        cache.removeQueries({ queryKey: cacheKeys.keptProjects(url), exact: true });
        throw error;
      }
    },
  });
}
