// Helpers for tests of the tabs' warm-ups: operations that answer with their own names, and the
// keys a warm-up filled.
import { QueryClient } from '@tanstack/react-query';

/** Operations that each answer with their own name, with some answers given. */
export function namedAnswers<Ops>(
  names: readonly string[],
  answers: Record<string, unknown> = {},
): Ops {
  const ops: Record<string, unknown> = Object.fromEntries(names.map((n) => [n, async () => n]));
  for (const [name, answer] of Object.entries(answers)) ops[name] = async () => answer;
  return ops as Ops;
}

/** The keys a warm-up filled with data, as sorted JSON texts. */
export async function keysFilledBy(
  warmUp: (cache: QueryClient) => Promise<void>,
): Promise<string[]> {
  const cache = new QueryClient();
  await warmUp(cache);
  return cache
    .getQueryCache()
    .getAll()
    .filter((q) => q.state.status === 'success')
    .map((q) => JSON.stringify(q.queryKey))
    .sort();
}

/** A table's keys in the form `keysFilledBy` gives. */
export const sortedKeys = (keys: readonly unknown[][]) => keys.map((k) => JSON.stringify(k)).sort();
