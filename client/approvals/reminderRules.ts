// Which reminder the banner shows and where it leads.
import { paths, type Reminder } from '../core';

export type ReminderTone = 'danger' | 'warning' | 'info' | 'brand';

interface ReminderKind {
  tone: ReminderTone;
  icon: string;
  /** A fixed route; without one the reminder leads to its chat's information page. */
  route?: string;
}

/** In priority order: the first kind wins. */
export const REMINDER_KINDS: ReadonlyMap<string, ReminderKind> = new Map([
  ['BLOCKED', { tone: 'danger', icon: '✖', route: paths.approvals() }],
  ['PERMISSION', { tone: 'danger', icon: '🔐' }],
  ['TEMP_GRANT', { tone: 'danger', icon: '⏱' }],
  ['PENDING', { tone: 'warning', icon: '⏸', route: paths.approvals() }],
  ['BOUNDARY', { tone: 'warning', icon: '⚠' }],
  ['GOVERNANCE', { tone: 'info', icon: '🛡' }],
  ['TEAM_GROWTH', { tone: 'brand', icon: '✦', route: paths['team-growth']() }],
  ['BOSS_BRIEF', { tone: 'info', icon: '📰', route: paths['boss-brief']() }],
  ['LIVE', { tone: 'brand', icon: '●' }],
]);

const PRIORITY = new Map([...REMINDER_KINDS.keys()].map((kind, i) => [kind, i]));

export interface BannerChoice {
  reminder: Reminder;
  kind: ReminderKind;
  /** How many further reminders wait behind the one shown. */
  more: number;
}

/**
 * The reminder of the highest-priority kind; of two of one kind, the earlier in the list.
 * Kinds the client does not know are left out.
 */
export function chooseReminder(reminders: readonly Reminder[]): BannerChoice | null {
  const known = reminders.filter((r) => REMINDER_KINDS.has(r.kind));
  if (known.length === 0) return null;
  const [first] = [...known].sort(
    (a, b) => (PRIORITY.get(a.kind) ?? 0) - (PRIORITY.get(b.kind) ?? 0),
  );
  const kind = REMINDER_KINDS.get(first.kind);
  return kind ? { reminder: first, kind, more: known.length - 1 } : null;
}

export function reminderDestination(reminder: Reminder): string {
  const route = REMINDER_KINDS.get(reminder.kind)?.route;
  if (route) return route;
  return reminder.sessionId ? paths['session-info'](reminder.sessionId) : paths.discover();
}
