// Rules of the chat information page: the setting cycles and their labels, renaming, and the
// team shown for the current project.
import {
  ProfessionCatalogue,
  type Locale,
  type Profession,
  type SessionAgent,
  type WorkspaceProject,
} from '../core';

export interface CycleStep {
  value: string;
  en: string;
  zh: string;
}

/** When the AI reports back, in the order a press moves through them. */
export const reportPolicyCycle: readonly CycleStep[] = [
  { value: 'on_complete', en: 'When done', zh: '做完就说' },
  { value: 'always', en: 'Anytime', zh: '随时' },
  { value: 'silent', en: 'Only when asked', zh: '我问才说' },
];

/** How often the AI asks before acting. */
export const governanceCycle: readonly CycleStep[] = [
  { value: 'normal', en: 'Important things', zh: '关键事' },
  { value: 'strict', en: 'Often', zh: '勤一点' },
  { value: 'relaxed', en: 'Rarely', zh: '少一点' },
];

/** The label of a value; a value outside the cycle shows as the cycle's first. */
export function cycleLabel(cycle: readonly CycleStep[], value: string, locale: Locale): string {
  const step = cycle.find((s) => s.value === value) ?? cycle[0];
  return locale === 'zh' ? step.zh : step.en;
}

/** One step along the cycle; a value outside it moves to the first. */
export function nextInCycle(cycle: readonly CycleStep[], value: string): string {
  const at = cycle.findIndex((s) => s.value === value);
  return cycle[(at + 1) % cycle.length].value;
}

export function pinLabel(pinned: boolean, locale: Locale): string {
  if (locale === 'zh') return pinned ? '已开启' : '未开启';
  return pinned ? 'On' : 'Off';
}

/** The new title to send, or null when the typed name is blank or the same as now. */
export function renameTitle(current: string, typed: string): string | null {
  const title = typed.trim();
  return title === '' || title === current.trim() ? null : title;
}

/** The profession of the current project as the workspace home lists it. */
export function currentProfession(
  projects: readonly WorkspaceProject[] | undefined,
  currentProjectId: string | null,
): Profession | undefined {
  if (!currentProjectId) return undefined;
  const project = projects?.find((p) => p.id === currentProjectId);
  return project ? ProfessionCatalogue.byId(project.professionId) : undefined;
}

/**
 * Whether the chat teammate standing for a catalogue member is at work. Teammates are matched by
 * their own id and, since the workspace server gives teammates ids of their own, by the member
 * they were made from.
 */
export function memberAtWork(memberId: string, agents: readonly SessionAgent[]): boolean {
  return agents.some(
    (a) => (a.agentId === memberId || a.sourceAgentId === memberId) && a.state !== 'idle',
  );
}

/** "2024-03-05" style date in the system's format, or "—" when there is none. */
export function createdOnDate(createdAt: string | undefined): string {
  if (!createdAt) return '—';
  const at = new Date(createdAt);
  return Number.isNaN(at.getTime()) ? '—' : at.toLocaleDateString();
}
