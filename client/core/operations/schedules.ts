// Scheduled hand-offs: list, health, create, change, run now and delete.
import type { ScheduleHealth } from '../records';
import { apiRequest, pathSegment } from '../transport';
import { asObject } from '../values';
import { unlessEmpty } from './shared';

export function listSchedules(address: string): Promise<unknown> {
  return apiRequest(address, '/schedules');
}

export async function scheduleHealth(address: string): Promise<ScheduleHealth> {
  return asObject(await apiRequest(address, '/schedules/health'));
}

export interface ScheduleInput {
  triggerType?: string;
  cronExpr?: string | null;
  fireAt?: string | null;
  promptText?: string;
  projectId?: string | null;
  sessionId?: string | null;
  agentId?: string | null;
  enabled?: boolean;
}

export function createSchedule(address: string, input: ScheduleInput): Promise<unknown> {
  return apiRequest(address, '/schedules', {
    method: 'POST',
    json: {
      triggerType: input.triggerType,
      cronExpr: input.cronExpr,
      fireAt: input.fireAt,
      promptText: input.promptText,
      projectId: unlessEmpty(input.projectId),
      sessionId: unlessEmpty(input.sessionId),
      agentId: unlessEmpty(input.agentId),
      enabled: input.enabled ?? true,
    },
  });
}

export function updateSchedule(
  address: string,
  scheduleId: string,
  patch: Record<string, unknown>,
): Promise<unknown> {
  return apiRequest(address, `/schedules/${pathSegment(scheduleId)}`, {
    method: 'PATCH',
    json: patch,
  });
}

export interface RunScheduleOptions {
  projectId?: string | null;
  sessionId?: string | null;
  agentId?: string | null;
}

export function runScheduleNow(
  address: string,
  scheduleId: string,
  options: RunScheduleOptions = {},
): Promise<unknown> {
  return apiRequest(address, `/schedules/${pathSegment(scheduleId)}/run-now`, {
    method: 'POST',
    json: {
      projectId: unlessEmpty(options.projectId),
      sessionId: unlessEmpty(options.sessionId),
      agentId: unlessEmpty(options.agentId),
    },
  });
}

export function deleteSchedule(address: string, scheduleId: string): Promise<unknown> {
  return apiRequest(address, `/schedules/${pathSegment(scheduleId)}`, { method: 'DELETE' });
}
