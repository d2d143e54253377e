// The company goals the user sets for the AI team, stored on the server as one pinned memory item.
import { matchProfession } from './normalize';
import { ProfessionCatalogue } from './professions';
import type { CompanyGoal, CompanyPriority, CompanyProfile, PriorityStatus } from './records';
import { isEmpty, isObject, textOf } from './values';

export const COMPANY_PROFILE_TITLE = 'Zarnu company profile';
export const COMPANY_PROFILE_TAG = 'zarnu-company-profile';

const PRIORITY_STATUSES: readonly PriorityStatus[] = ['now', 'next', 'later'];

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
        ...entry,
        id: ownId(entry, 'p', priorities.length + 1),
        title: entry.title,
        status,
      } as CompanyPriority);
    }
  }
  const goals: CompanyGoal[] = [];
  if (Array.isArray(parsed.goals)) {
    for (const entry of parsed.goals) {
      if (!isObject(entry)) return undefined;
      if (typeof entry.title !== 'string') continue;
      goals.push({
        ...entry,
        id: ownId(entry, 'g', goals.length + 1),
        title: entry.title,
      } as CompanyGoal);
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
    const kept: CompanyPriority = {
      id: ownId(entry, 'p', priorities.length + 1),
      title: entry.title.trim(),
      status,
    };
    if (entry.owner !== undefined) kept.owner = entry.owner as string;
    priorities.push(kept);
  }

  const goals: CompanyGoal[] = [];
  for (const entry of Array.isArray(p.goals) ? p.goals : []) {
    if (!isObject(entry) || typeof entry.title !== 'string' || entry.title.trim() === '') continue;
    const kept: CompanyGoal = {
      id: ownId(entry, 'g', goals.length + 1),
      title: entry.title.trim(),
    };
    if (entry.metric !== undefined) kept.metric = entry.metric as string;
    if (entry.due !== undefined) kept.due = entry.due as string;
    goals.push(kept);
  }

  return {
    vision: vision === '' ? 'Turn chat into an AI team' : vision,
    mission: textOf(p.mission).trim(),
    values,
    priorities,
    goals,
  };
}
