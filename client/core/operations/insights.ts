// Figures counted by the workspace for the boss brief and the team growth page: what the team
// delivered since a moment, and what each teammate finished or was trained on since a moment.
import { apiRequest } from '../transport';
import { asObject, isObject, textOf } from '../values';
import { itemsOf } from './shared';

/** Outputs of the team since a moment, by kind. */
export interface OutputCounts {
  docs: number;
  commits: number;
  emails: number;
}

/** One teammate of a chat with its work since a moment. */
export interface TeammateGrowth {
  agentId: string;
  /** The catalogue member the teammate was made from. */
  baseAgentId?: string;
  name: string;
  /** The profession of the teammate's project. */
  professionId?: string;
  finishedTasks: number;
  trainingEvents: number;
}

/** A whole number of at least 0; anything else counts as 0. */
function count(value: unknown): number {
  const n = Number(value);
  return Number.isFinite(n) && n > 0 ? Math.floor(n) : 0;
}

function sinceQuery(since: Date): string {
  return new URLSearchParams({ since: since.toISOString() }).toString();
}

export async function outputsSummary(address: string, since: Date): Promise<OutputCounts> {
  const answer = asObject(
    await apiRequest(address, `/workspace/outputs/summary?${sinceQuery(since)}`),
  );
  return { docs: count(answer.docs), commits: count(answer.commits), emails: count(answer.emails) };
}

export async function teamGrowth(address: string, since: Date): Promise<TeammateGrowth[]> {
  const answer = await apiRequest(address, `/workspace/team/growth?${sinceQuery(since)}`);
  return itemsOf(answer)
    .filter(isObject)
    .map((item) => {
      const entry: TeammateGrowth = {
        agentId: textOf(item.agentId),
        name: textOf(item.name),
        finishedTasks: count(item.finishedTasks),
        trainingEvents: count(item.trainingEvents),
      };
      const base = textOf(item.baseAgentId);
      if (base !== '') entry.baseAgentId = base;
      const profession = textOf(item.professionId);
      if (profession !== '') entry.professionId = profession;
      return entry;
    });
}
