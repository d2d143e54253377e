// The company goals the user sets for the AI team, stored on the server as one pinned memory item.
import { matchProfession } from './normalize';
import { ProfessionCatalogue } from './professions';
import type { CompanyGoal, CompanyPriority, CompanyProfile, PriorityStatus } from './records';
import { isEmpty, isObject, textOf } from './values';

export const COMPANY_PROFILE_TITLE = 'Zarnu company profile';
export const COMPANY_PROFILE_TAG = 'zarnu-company-profile';

const PRIORITY_STATUSES: readonly PriorityStatus[] = ['now', 'next', 'later'];

/** The optional text members of a stored entry: texts kept, anything else dropped. */
function optionalTexts(entry: Record<string, unknown>, ...keys: string[]): Record<string, string> {
  const kept: Record<string, string> = {};
  for (const key of keys) {
    const value = entry[key];
    if (typeof value === 'string') kept[key] = value;
  }
  return kept;
}

/** A copy of a stored entry without those members when they are not texts. */
function withoutNonTexts(entry: Record<string, unknown>, ...keys: string[]) {
  const copy = { ...entry };
  for (const key of keys) if (typeof copy[key] !== 'string') delete copy[key];
  return copy;
}

function ownId(entry: Record<string, unknown>, prefix: string, n: number): string {
  return isEmpty(entry.id) ? `${prefix}${n}` : textOf(entry.id) || `${prefix}${n}`;
}

/** The stored profile, or nothing when the text is missing, not JSON or not shaped like one. */
export function companyProfileFromText(
  text: string | null | undefined,
): CompanyProfile | undefined {
  if (!text) return undefined;
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return undefined;
  }
  if (!isObject(parsed)) return undefined;
  if (typeof parsed.vision !== 'string' || !Array.isArray(parsed.values)) return undefined;

  const priorities: CompanyPriority[] = [];
  if (Array.isArray(parsed.priorities)) {
    for (const entry of parsed.priorities) {
      if (!isObject(entry)) return undefined;
      const status = PRIORITY_STATUSES.find((s) => s === entry.status);
      if (typeof entry.title !== 'string' || status === undefined) continue;
      priorities.push({
        ...withoutNonTexts(entry, 'owner'),
        id: ownId(entry, 'p', priorities.length + 1),
        title: entry.title,
        status,
      });
    }
  }
  const goals: CompanyGoal[] = [];
  if (Array.isArray(parsed.goals)) {
    for (const entry of parsed.goals) {
      if (!isObject(entry)) return undefined;
      if (typeof entry.title !== 'string') continue;
      goals.push({
        ...withoutNonTexts(entry, 'metric', 'due'),
        id: ownId(entry, 'g', goals.length + 1),
        title: entry.title,
      });
    }
  }
  return {
    vision: parsed.vision,
    mission: typeof parsed.mission === 'string' ? parsed.mission : '',
    values: parsed.values.filter((v): v is string => typeof v === 'string' && v.trim() !== ''),
    priorities,
    goals,
  };
}

/** The profile shown before the user has saved one. */
export function defaultCompanyProfile(project?: unknown): CompanyProfile {
  const profession = isObject(project)
    ? ProfessionCatalogue.byId(matchProfession(project))
    : undefined;
  const vision =
    profession && profession.summary.en !== ''
      ? `${profession.summary.en} · ${profession.summary.zh}`
      : 'Turn chat into a modular AI workforce · 让聊天成为模块化 AI 劳动力入口';
  return {
    vision,
    mission: 'Keep chat light and execution traceable · 聊天保持轻，执行和治理可追溯',
    values: [
      'Chat-first · 聊天优先',
      'Module-first · 模块优先',
      'Human approval when needed · 关键环节保留人工确认',
    ],
    priorities: [
      {
        id: 'p1',
        title: 'Ship latest Zarnu module experience · 上线最新 Zarnu 模块体验',
        status: 'now',
      },
      { id: 'p2', title: 'Stabilize operator adapters · 稳定运营适配层', status: 'next' },
    ],
    goals: [
      {
        id: 'g1',
        title: 'Launch Zarnu international v1 · 发布 Zarnu 国际版 v1',
        metric: 'Website + app + admin live',
      },
    ],
  };
}

/** The profile as it is stored: trimmed, blank entries dropped, ids filled in. */
export function companyProfileForSaving(profile: unknown): CompanyProfile {
  const p = isObject(profile) ? profile : {};
  const vision = textOf(p.vision).trim();
  const values = Array.isArray(p.values)
    ? p.values.map((v) => textOf(v).trim()).filter((v) => v !== '')
    : [];

  const priorities: CompanyPriority[] = [];
  for (const entry of Array.isArray(p.priorities) ? p.priorities : []) {
    if (!isObject(entry) || typeof entry.title !== 'string' || entry.title.trim() === '') continue;
    const status: PriorityStatus =
      entry.status === 'now' || entry.status === 'later' ? entry.status : 'next';
    priorities.push({
      id: ownId(entry, 'p', priorities.length + 1),
      title: entry.title.trim(),
      status,
      ...optionalTexts(entry, 'owner'),
    });
  }

  const goals: CompanyGoal[] = [];
  for (const entry of Array.isArray(p.goals) ? p.goals : []) {
    if (!isObject(entry) || typeof entry.title !== 'string' || entry.title.trim() === '') continue;
    goals.push({
      id: ownId(entry, 'g', goals.length + 1),
      title: entry.title.trim(),
      ...optionalTexts(entry, 'metric', 'due'),
    });
  }

  return {
    vision: vision === '' ? 'Turn chat into an AI team' : vision,
    mission: textOf(p.mission).trim(),
    values,
    priorities,
    goals,
  };
}
