// Edits of the company goals drawer's copy. Each returns a new profile; fields show the
// locale's half of a bilingual text, and typing replaces the whole stored text.
import type { CompanyProfile, Locale, PriorityStatus } from '../core';
import { localText } from '../core';

export const PRIORITY_STATUSES: readonly PriorityStatus[] = ['now', 'next', 'later'];

type ListKey = 'values' | 'priorities' | 'goals';

function replaceAt<T>(list: readonly T[], index: number, change: (item: T) => T): T[] {
  return list.map((item, i) => (i === index ? change(item) : item));
}

export const goalsEdits = {
  vision: (p: CompanyProfile, text: string): CompanyProfile => ({ ...p, vision: text }),
  mission: (p: CompanyProfile, text: string): CompanyProfile => ({ ...p, mission: text }),
  value: (p: CompanyProfile, index: number, text: string): CompanyProfile => ({
    ...p,
    values: replaceAt(p.values, index, () => text),
  }),
  priorityTitle: (p: CompanyProfile, index: number, title: string): CompanyProfile => ({
    ...p,
    priorities: replaceAt(p.priorities, index, (item) => ({ ...item, title })),
  }),
  priorityStatus: (p: CompanyProfile, index: number, status: PriorityStatus): CompanyProfile => ({
    ...p,
    priorities: replaceAt(p.priorities, index, (item) => ({ ...item, status })),
  }),
  goalTitle: (p: CompanyProfile, index: number, title: string): CompanyProfile => ({
    ...p,
    goals: replaceAt(p.goals, index, (item) => ({ ...item, title })),
  }),
  goalMetric: (p: CompanyProfile, index: number, metric: string): CompanyProfile => ({
    ...p,
    goals: replaceAt(p.goals, index, (item) => ({ ...item, metric })),
  }),
};

/** A new entry of the list, its default text in the locale of the moment of the click. */
export function withNewEntry(
  p: CompanyProfile,
  list: ListKey,
  locale: Locale,
  now: number = Date.now(),
): CompanyProfile {
  const stamp = now.toString(36);
  switch (list) {
    case 'values':
      return { ...p, values: [...p.values, localText('New value', '新的价值观', locale)] };
    case 'priorities':
      return {
        ...p,
        priorities: [
          ...p.priorities,
          {
            id: `p${stamp}`,
            title: localText('New priority', '新的优先级', locale),
            status: 'next',
          },
        ],
      };
    case 'goals':
      return {
        ...p,
        goals: [...p.goals, { id: `g${stamp}`, title: localText('New goal', '新的目标', locale) }],
      };
  }
}

/** Whether two deliveries of the profile differ (the first delivery always does). */
export function profileChanged(
  previous: CompanyProfile | undefined,
  next: CompanyProfile,
): boolean {
  return previous === undefined || JSON.stringify(previous) !== JSON.stringify(next);
}
