// Rules of the team page: who is in the target group, which AI already exist elsewhere in the
// workspace, what the catalogue offers, and how one search narrows all three lists.
import {
  asList,
  asObject,
  cleanTextList,
  isObject,
  ProfessionCatalogue,
  textOf,
  type AgentLibrarySummary,
  type BilingualLabel,
  type CatalogAgent,
  type ChatSession,
  type Locale,
  type SessionAgent,
  type WorkspaceMember,
} from '../core';

export const PAGE_STEP = 12;

export interface CatalogEntry {
  id: string;
  agentName: string;
  label: BilingualLabel;
  summary: BilingualLabel;
  suggestedTeam: BilingualLabel;
  category: string;
  tags: string[];
  enabled: boolean;
  rolloutStage: string;
  recommendedSkillPackageIds: string[];
  humanReviewRequired: boolean;
}

export interface ExistingAi {
  id: string;
  name: string;
  role: string;
  projectId: string;
  sessionId: string;
  sourceAgentId: string;
  /** `sourceAgentId`, else `baseAgentId`, else `id`. */
  key: string;
}

export interface CatalogGroup {
  category: string;
  entries: CatalogEntry[];
}

const CATEGORY_LABELS: Record<string, BilingualLabel> = {
  sales: { en: 'Sales', zh: '销售增长' },
  marketing: { en: 'Marketing', zh: '内容营销' },
  operations: { en: 'Operations', zh: '运营协作' },
  product: { en: 'Product', zh: '产品推进' },
  engineering: { en: 'Engineering', zh: '研发交付' },
  design: { en: 'Design', zh: '设计体验' },
  finance: { en: 'Finance', zh: '财务经营' },
  compliance: { en: 'Compliance', zh: '合规风控' },
  support: { en: 'Support', zh: '客户支持' },
};

/** A category's label; one outside the table reads as its own key in both languages. */
export function categoryLabel(category: string): BilingualLabel {
  return Object.prototype.hasOwnProperty.call(CATEGORY_LABELS, category)
    ? CATEGORY_LABELS[category]
    : { en: category, zh: category };
}

export function normalizedName(text: string | null | undefined): string {
  return (text ?? '').trim().toLowerCase();
}

/** The text of the locale, else the English one. */
export function pairText(pair: BilingualLabel, locale: Locale): string {
  return (locale === 'zh' ? pair.zh : pair.en) || pair.en;
}

function readPair(value: unknown): BilingualLabel {
  if (typeof value === 'string') return { en: value, zh: '' };
  const o = asObject(value);
  return { en: textOf(o.en), zh: textOf(o.zh) };
}

export function readCatalogEntry(raw: CatalogAgent): CatalogEntry {
  return {
    id: textOf(raw.id),
    agentName: textOf(raw.agentName),
    label: readPair(raw.label),
    summary: readPair(raw.summary),
    suggestedTeam: readPair(raw.suggestedTeam),
    category: textOf(raw.category),
    tags: cleanTextList(raw.tags),
    enabled: raw.enabled !== false,
    rolloutStage: textOf(raw.rolloutStage),
    recommendedSkillPackageIds: cleanTextList(raw.recommendedSkillPackageIds),
    humanReviewRequired: raw.humanReviewRequired === true,
  };
}

/** A catalogue entry's role: its label in the locale, else English, else its agent name. */
export function catalogRole(entry: CatalogEntry, locale: Locale): string {
  return pairText(entry.label, locale) || entry.agentName;
}

export function catalogSummary(entry: CatalogEntry, locale: Locale): string {
  return pairText(entry.summary, locale);
}

/** A group teammate's member id: its catalogue agent, else its own id. */
export function teammateMemberId(agent: SessionAgent): string {
  return agent.sourceAgentId || agent.agentId;
}

// ---- The target group ------------------------------------------------------------------------

export interface IdentitySets {
  ids: Set<string>;
  names: Set<string>;
}

export function identitySets(agents: readonly SessionAgent[]): IdentitySets {
  const ids = new Set<string>();
  const names = new Set<string>();
  for (const a of agents) {
    if (a.agentId) ids.add(a.agentId.toLowerCase());
    if (a.sourceAgentId) ids.add(a.sourceAgentId.toLowerCase());
    names.add(normalizedName(a.name));
  }
  return { ids, names };
}

/** True when the catalogue entry already sits in the group, by id or by name. */
export function inGroup(
  entry: CatalogEntry,
  sets: IdentitySets,
  agents: readonly SessionAgent[],
): boolean {
  const name = normalizedName(entry.agentName);
  return (
    sets.ids.has(entry.id.toLowerCase()) ||
    sets.names.has(name) ||
    agents.some((a) => a.sourceAgentId === entry.id || normalizedName(a.name) === name)
  );
}

export function groupChat(
  sessions: readonly ChatSession[] | undefined,
  id: string | null,
): ChatSession | null {
  return (id && sessions?.find((s) => s.id === id)) || null;
}

// ---- Existing AI elsewhere in the workspace ------------------------------------------------

function readMember(raw: WorkspaceMember): ExistingAi {
  const id = textOf(raw.id);
  const sourceAgentId = textOf(raw.sourceAgentId);
  return {
    id,
    name: textOf(raw.name),
    role: textOf(raw.role),
    projectId: textOf(raw.projectId),
    sessionId: textOf(raw.sessionId),
    sourceAgentId,
    key: sourceAgentId || textOf(raw.baseAgentId) || id,
  };
}

/** The AI members of other chats, once each, leaving out those already in the target group. */
export function existingAi(members: readonly unknown[], sets: IdentitySets): ExistingAi[] {
  const seen = new Set<string>();
  const out: ExistingAi[] = [];
  for (const raw of members) {
    if (!isObject(raw) || textOf(raw.kind) !== 'AI_AGENT' || raw.archived === true) continue;
    const member = readMember(raw);
    const dedupeKey = member.key || `name:${normalizedName(member.name)}`;
    if (seen.has(dedupeKey)) continue;
    seen.add(dedupeKey);
    if (member.key && sets.ids.has(member.key.toLowerCase())) continue;
    if (sets.names.has(normalizedName(member.name))) continue;
    out.push(member);
  }
  return out;
}

// ---- The catalogue -------------------------------------------------------------------------

/** Enabled "v1" entries, grouped by category in order of first appearance. */
export function visibleCatalog(raw: readonly unknown[]): CatalogGroup[] {
  const groups: CatalogGroup[] = [];
  for (const item of asList(raw)) {
    if (!isObject(item)) continue;
    const entry = readCatalogEntry(item);
    if (!entry.enabled || entry.rolloutStage !== 'v1') continue;
    let group = groups.find((g) => g.category === entry.category);
    if (!group) {
      group = { category: entry.category, entries: [] };
      groups.push(group);
    }
    group.entries.push(entry);
  }
  return groups;
}

// ---- Search and paging ---------------------------------------------------------------------

export function searchQuery(text: string): string {
  return text.trim().toLowerCase();
}

/** True for an empty query, or when the fields (absent ones skipped) contain it. */
export function matchesQuery(
  query: string,
  fields: readonly (string | null | undefined)[],
): boolean {
  if (query === '') return true;
  return fields
    .filter((f): f is string => !!f)
    .join(' ')
    .toLowerCase()
    .includes(query);
}

export function teammateMatches(agent: SessionAgent, query: string): boolean {
  return matchesQuery(query, [
    agent.name,
    agent.lastGrowth,
    agent.currentTaskTitle,
    agent.sourceAgentId,
  ]);
}

export function existingMatches(member: ExistingAi, query: string): boolean {
  return matchesQuery(query, [
    member.name,
    member.role,
    member.projectId,
    member.sessionId,
    member.sourceAgentId,
  ]);
}

export function catalogMatches(entry: CatalogEntry, query: string): boolean {
  const category = categoryLabel(entry.category);
  return matchesQuery(query, [
    entry.agentName,
    entry.label.en,
    entry.label.zh,
    entry.summary.en,
    entry.summary.zh,
    entry.suggestedTeam.en,
    entry.suggestedTeam.zh,
    category.en,
    category.zh,
    ...entry.tags,
  ]);
}

/** Groups narrowed to the query; categories left without matches disappear. */
export function filterCatalog(groups: readonly CatalogGroup[], query: string): CatalogGroup[] {
  return groups
    .map((g) => ({
      category: g.category,
      entries: g.entries.filter((e) => catalogMatches(e, query)),
    }))
    .filter((g) => g.entries.length > 0);
}

export interface CatalogPage {
  groups: CatalogGroup[];
  total: number;
  remaining: number;
}

/** The first `size` matches across categories, in category order, under their headers. */
export function pageCatalog(groups: readonly CatalogGroup[], size: number): CatalogPage {
  const total = groups.reduce((n, g) => n + g.entries.length, 0);
  let left = size;
  const shown: CatalogGroup[] = [];
  for (const g of groups) {
    if (left <= 0) break;
    const entries = g.entries.slice(0, left);
    left -= entries.length;
    shown.push({ category: g.category, entries });
  }
  return { groups: shown, total, remaining: Math.max(0, total - size) };
}

// ---- Headline ------------------------------------------------------------------------------

function positiveCount(value: unknown): number | undefined {
  return typeof value === 'number' && Number.isFinite(value) && value !== 0 ? value : undefined;
}

export interface Headline {
  joined: number;
  addable: number;
  repeated: number;
}

export function headline(
  summary: AgentLibrarySummary | undefined,
  existingCount: number,
  visibleCatalogCount: number,
): Headline {
  const s = asObject(summary);
  return {
    joined:
      positiveCount(s.joinedAiCount) ?? Math.max(existingCount, ProfessionCatalogue.totalMembers()),
    addable: positiveCount(s.availableCatalogCount) ?? visibleCatalogCount,
    repeated: positiveCount(s.duplicateInstanceCount) ?? 0,
  };
}
