// The growth profile and skill contract of one AI: the editors' state, what a save writes into
// the chat memory's per-AI maps, and the receipts that make each save visible in the chat.
import {
  asObject,
  cleanTextList,
  isObject,
  localText,
  textOf,
  type Locale,
  type SessionAgent,
  type SessionMemory,
  type SessionMemoryChanges,
} from '../core';
import type { MemberProfile, SkillPackage } from './memberProfile';

export const DEPTH_OPTIONS = [3, 5, 8, 10] as const;
export const DEFAULT_DEPTH = 5;
const SOURCE = 'native-member-profile';
const RECEIPT_SOURCE = 'zarnu-native-member-profile';

export interface GrowthDraft {
  perspective: string;
  tags: string;
  depth: number;
  useSession: boolean;
  useProject: boolean;
  pinnedOnly: boolean;
}

export interface AgentGrowthProfile {
  agentId: string;
  agentName: string;
  perspectiveLabel: string;
  preferredTags: string[];
  maxProjectMemoryItems: number;
  useSessionMemory: boolean;
  useProjectMemory: boolean;
  pinnedOnly: boolean;
  updatedAt: string;
  source: string;
}

export interface AgentSkillContract {
  agentId: string;
  agentName: string;
  professionLabel: string;
  skillPackageId: string;
  skillPackageLabel: string;
  note: string;
  updatedAt: string;
  source: string;
}

/** A stored retrieval depth: a positive whole number, else none. */
function storedDepth(value: unknown): number | undefined {
  const n = typeof value === 'string' && value.trim() !== '' ? Number(value) : value;
  return typeof n === 'number' && Number.isFinite(n) && n >= 1 ? Math.round(n) : undefined;
}

/** The editor's fields as saved; a profile never saved starts at depth 5 with memory on. */
export function growthDraftFrom(saved: Record<string, unknown> | undefined): GrowthDraft {
  const s = asObject(saved);
  return {
    perspective: textOf(s.perspectiveLabel),
    tags: cleanTextList(s.preferredTags).join(', '),
    depth: storedDepth(s.maxProjectMemoryItems) ?? DEFAULT_DEPTH,
    useSession: s.useSessionMemory !== false,
    useProject: s.useProjectMemory !== false,
    pinnedOnly: s.pinnedOnly === true,
  };
}

/** Changes when the editor must start again from the saved profile. */
export function growthSyncKey(saved: Record<string, unknown> | undefined, profileId: string) {
  const s = asObject(saved);
  return JSON.stringify([profileId, textOf(s.updatedAt), textOf(s.perspectiveLabel)]);
}

export function contractSyncKey(saved: Record<string, unknown> | undefined, profileId: string) {
  const s = asObject(saved);
  return JSON.stringify([profileId, textOf(s.updatedAt), textOf(s.note)]);
}

/** "tone, , customers" → ["tone", "customers"]. */
export function splitTags(text: string): string[] {
  return text
    .split(',')
    .map((t) => t.trim())
    .filter((t) => t !== '');
}

/** The options of the depth selector; a stored depth outside them stays selectable. */
export function depthOptions(current: number): number[] {
  const options: number[] = [...DEPTH_OPTIONS];
  if (!options.includes(current)) options.push(current);
  return options.sort((a, b) => a - b);
}

export function canSaveContract(note: string, saving: boolean): boolean {
  return !saving && note.trim() !== '';
}

export function buildGrowthProfile(
  draft: GrowthDraft,
  profile: MemberProfile,
  locale: Locale,
  now: string,
): AgentGrowthProfile {
  const perspective = draft.perspective.trim();
  return {
    agentId: profile.id,
    agentName: profile.name,
    perspectiveLabel:
      perspective ||
      localText(
        `${profile.name} remembers how to work with me`,
        `${profile.name} 记住我的协作偏好`,
        locale,
      ),
    preferredTags: splitTags(draft.tags),
    maxProjectMemoryItems: draft.depth,
    useSessionMemory: draft.useSession,
    useProjectMemory: draft.useProject,
    pinnedOnly: draft.pinnedOnly,
    updatedAt: now,
    source: SOURCE,
  };
}

export function buildSkillContract(
  note: string,
  profile: MemberProfile,
  packages: readonly SkillPackage[],
  now: string,
): AgentSkillContract {
  const first = packages[0];
  return {
    agentId: profile.id,
    agentName: profile.name,
    professionLabel: profile.professionLabel,
    skillPackageId: first?.id || profile.id,
    skillPackageLabel: first?.label || profile.role,
    note: note.trim(),
    updatedAt: now,
    source: SOURCE,
  };
}

/**
 * The memory write that files `entry` under the AI's profile id in one per-AI map. Built from the
 * memory as read, so every other map, entry and key of `preferredStyle` is carried along.
 */
export function memoryWithEntry(
  memory: SessionMemory,
  mapName: 'agentGrowthProfiles' | 'agentSkillContracts',
  profileId: string,
  entry: AgentGrowthProfile | AgentSkillContract,
  blankSummary: string,
): SessionMemoryChanges {
  const style = isObject(memory.preferredStyle) ? { ...memory.preferredStyle } : {};
  const map = isObject(style[mapName]) ? (style[mapName] as Record<string, unknown>) : {};
  const summary = textOf(memory.summaryText).trim();
  return {
    summaryText: summary || blankSummary,
    confirmedFacts: Array.isArray(memory.confirmedFacts) ? memory.confirmedFacts : [],
    openQuestions: Array.isArray(memory.openQuestions) ? memory.openQuestions : [],
    preferredStyle: { ...style, [mapName]: { ...map, [profileId]: entry } },
  };
}

export function growthSummaryFallback(name: string, locale: Locale): string {
  return localText(`${name} has a growth profile.`, `${name} 已有一份养成配置。`, locale);
}

export function contractSummaryFallback(name: string, locale: Locale): string {
  return localText(`${name} has a skill contract.`, `${name} 已有一份技能契约。`, locale);
}

function receiptTarget(profile: MemberProfile, teammate: SessionAgent | undefined) {
  return { sessionAgentId: teammate?.agentId || profile.id, targetAgentName: profile.name };
}

export function growthReceipt(
  profile: MemberProfile,
  teammate: SessionAgent | undefined,
  locale: Locale,
): Record<string, unknown> {
  const name = profile.name;
  return {
    title: localText(`${name}'s growth profile was saved`, `${name} 的养成配置已保存`, locale),
    text: localText(
      `${name} will use the selected memory scope, priority tags, and depth for future private chat, group work, and workflow routing.`,
      `${name} 后续会按这次配置使用记忆范围、优先标签和检索深度。`,
      locale,
    ),
    workPackageKind: 'memory_training',
    ...receiptTarget(profile, teammate),
    toolName: 'zarnu-agent-growth-profile',
    source: RECEIPT_SOURCE,
    status: 'SUCCESS',
  };
}

export function contractReceipt(
  profile: MemberProfile,
  teammate: SessionAgent | undefined,
  packages: readonly SkillPackage[],
  note: string,
  locale: Locale,
): Record<string, unknown> {
  const name = profile.name;
  const first = packages.slice(0, 1);
  return {
    title: localText(`${name}'s SKILL.md was tuned`, `${name} 的 SKILL.md 已调教`, locale),
    text: localText(
      `${name}'s skill contract was tuned: ${note}. Future routing and decision basis will use this edit.`,
      `${name} 的技能说明已更新：${note}。后续派工和判断依据会按这次调教重新加权。`,
      locale,
    ),
    workPackageKind: 'workflow_node',
    ...receiptTarget(profile, teammate),
    skillPackageIds: packages.map((p) => p.id),
    skillPackageLabels: packages.map((p) => p.label),
    activatedSkillPackageIds: first.map((p) => p.id),
    activatedSkillPackageLabels: first.map((p) => p.label),
    routeReason: localText(
      'The user edited this AI skill contract; future owner selection includes this tuning in the description basis.',
      '用户编辑了该 AI 的 SKILL.md 能力契约，后续选择负责人时会把这次调教纳入描述依据。',
      locale,
    ),
    toolName: 'zarnu-agent-skill-contract-edit',
    source: RECEIPT_SOURCE,
    status: 'SUCCESS',
  };
}
