// The team's recent work read from the workspace home (reports, the team pulse) and the month's usage.
import { normalizeTaskStatus } from '../normalize';
import { apiRequest } from '../transport';
import { asList, asObject, nowIso, textOf, textOr } from '../values';
import { orNull } from './shared';

export interface ReportEntry {
  id: string;
  taskId: string;
  title: string;
  summary: string;
  createdAt: string;
}

export interface TeamPulse {
  bossPulse?: string;
  unreadSignals: number;
  signalsToday: number;
  pulseMemoryCount: number;
}

export interface UsageSummary {
  tokensMonth: number;
}

async function recentTasks(address: string): Promise<Record<string, unknown>[]> {
  const home = asObject(await apiRequest(address, '/workspace/home'));
  return asList(home.recentTasks).map(asObject);
}

export async function reports(address: string): Promise<ReportEntry[]> {
  return (await recentTasks(address)).map((t) => ({
    id: textOf(t.id),
    taskId: textOf(t.id),
    title: textOr('Task update', t.title),
    summary: textOr('', t.outputText, t.inputText, t.status),
    createdAt: textOr(nowIso(), t.finishedAt, t.updatedAt, t.createdAt),
  }));
}

export async function neuralOverview(address: string): Promise<TeamPulse> {
  const tasks = await recentTasks(address);
  const pulse: TeamPulse = {
    unreadSignals: tasks.filter((t) => normalizeTaskStatus(t.status) === 'RUNNING').length,
    signalsToday: tasks.length,
    pulseMemoryCount: 0,
  };
  const bossPulse = tasks.length > 0 ? textOr('', tasks[0].title) : '';
  if (bossPulse !== '') pulse.bossPulse = bossPulse;
  return pulse;
}

export async function usageSummary(address: string): Promise<UsageSummary> {
  const answer = asObject(await orNull(apiRequest(address, '/workspace/usage/summary')));
  const tokens = Number(answer.monthTokens);
  return { tokensMonth: answer.monthTokens && Number.isFinite(tokens) ? tokens : 0 };
}
