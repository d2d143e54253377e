// Who an AI member is (from the built-in professions and the current chat's teammates) and the
// lists derived for its profile: training record, priority memories, task receipts, outputs and
// skill packages.
import {
  asObject,
  cleanTextList,
  isObject,
  localText,
  ProfessionCatalogue,
  textOf,
  type Locale,
  type MemoryItem,
  type OutputArtifact,
  type Profession,
  type ProfessionMember,
  type SessionAgent,
  type SessionMemory,
  type WorkspaceTask,
} from '../core';

export interface MemberProfile {
  id: string;
  name: string;
  avatar: string;
  role: string;
  professionLabel: string;
  responsibility?: string;
}

export interface ResolvedMember {
  profile: MemberProfile;
  teammate?: SessionAgent;
  profession?: Profession;
  /** Ids and names the per-AI maps may file this AI under, most specific first. */
  candidates: string[];
}

function catalogueMember(
  memberId: string,
): { profession: Profession; member: ProfessionMember } | undefined {
  for (const profession of ProfessionCatalogue.list()) {
    const member = profession.members.find((m) => m.id === memberId);
    if (member) return { profession, member };
  }
  return undefined;
}

/** The member behind a route id, or null when neither the professions nor the chat know it. */
export function resolveMember(
  memberId: string,
  agents: readonly SessionAgent[],
  locale: Locale,
): ResolvedMember | null {
  const found = catalogueMember(memberId);
  const teammate = agents.find((a) => a.agentId === memberId || a.sourceAgentId === memberId);
  if (!found && !teammate) return null;
  const member = found?.member;
  const profession = found?.profession;
  const profile: MemberProfile = {
    id: teammate?.sourceAgentId || member?.id || teammate?.agentId || memberId || '',
    name: teammate?.name || member?.name || 'AI',
    avatar: teammate?.avatar || member?.avatar || 'A',
    role:
      teammate?.lastGrowth ||
      (member && ((locale === 'zh' ? member.role.zh : member.role.en) || member.role.en)) ||
      localText('AI teammate', 'AI 成员', locale),
    professionLabel:
      (profession &&
        ((locale === 'zh' ? profession.label.zh : profession.label.en) || profession.label.en)) ||
      localText('Current chat', '当前会话', locale),
  };
  const responsibility = member?.role.en || teammate?.lastGrowth;
  if (responsibility) profile.responsibility = responsibility;
  const candidates = [
    profile.id,
    profile.name,
    teammate?.agentId,
    teammate?.sourceAgentId,
    memberId,
  ].filter((c): c is string => !!c);
  return { profile, teammate, profession, candidates };
}

/** Lower case; every run of characters other than a–z, 0–9 and CJK ideographs becomes one blank. */
export function normalizeText(text: string | null | undefined): string {
  return (text ?? '')
    .toLowerCase()
    .replace(/[^a-z0-9\u4E00-\u9FFF]+/g, ' ')
    .trim();
}

/** True when the text names the member by id, name, role or profession. */
export function mentionsMember(text: string, profile: MemberProfile): boolean {
  const hay = normalizeText(text);
  if (hay === '') return false;
  return [profile.id, profile.name, profile.role, profile.professionLabel]
    .map(normalizeText)
    .some((needle) => needle.length > 1 && hay.includes(needle));
}

/**
 * This AI's entry in one of the per-AI maps of the chat memory: first an exact key, then the
 * first entry whose key or identity fields name it.
 */
export function profileMapEntry(
  map: unknown,
  candidates: readonly string[],
): Record<string, unknown> | undefined {
  if (!isObject(map)) return undefined;
  for (const c of candidates) {
    if (Object.prototype.hasOwnProperty.call(map, c) && isObject(map[c])) {
      return map[c] as Record<string, unknown>;
    }
  }
  const needles = candidates.map(normalizeText).filter((n) => n !== '');
  if (needles.length === 0) return undefined;
  for (const [key, value] of Object.entries(map)) {
    if (!isObject(value)) continue;
    const hay = [
      key,
      value.agentId,
      value.agentName,
      value.name,
      value.skillPackageId,
      value.skillPackageLabel,
    ]
      .map((v) => normalizeText(textOf(v)))
      .join(' ');
    if (needles.some((n) => hay.includes(n))) return value;
  }
  return undefined;
}

/** One of the per-AI maps of a chat memory's `preferredStyle`. */
export function styleMap(memory: SessionMemory | undefined, name: string): unknown {
  return asObject(asObject(memory?.preferredStyle)[name]);
}

export interface TrainingRecord {
  summaryText: string;
  confirmedFacts: string[];
  openQuestions: string[];
  correctionNotes: string[];
  forgottenMessageIds: string[];
  updatedAt?: string;
}

export function trainingRecord(
  memory: SessionMemory | undefined,
  candidates: readonly string[],
): TrainingRecord | null {
  const entry = profileMapEntry(styleMap(memory, 'agentTraining'), candidates);
  if (!entry) return null;
  const record: TrainingRecord = {
    summaryText: textOf(entry.summaryText).trim(),
    confirmedFacts: cleanTextList(entry.confirmedFacts),
    openQuestions: cleanTextList(entry.openQuestions),
    correctionNotes: cleanTextList(entry.correctionNotes),
    forgottenMessageIds: cleanTextList(entry.forgottenMessageIds),
  };
  const updatedAt = textOf(entry.updatedAt);
  if (updatedAt) record.updatedAt = updatedAt;
  return record;
}

const joined = (...parts: unknown[]) => parts.map(textOf).join(' ');

/** Project memories this AI should look at first: those that name it, else the whole project. */
export function priorityMemories(
  items: readonly MemoryItem[],
  profile: MemberProfile,
  pinnedOnly: boolean,
): MemoryItem[] {
  const base = pinnedOnly ? items.filter((i) => i.pinned) : [...items];
  const matches = base.filter((i) =>
    mentionsMember(
      joined(i.title, i.summary, i.content, i.tags.map(textOf).join(' '), i.sourceTaskId),
      profile,
    ),
  );
  const chosen = matches.length > 0 ? matches : base;
  // Array.prototype.sort is stable: ties keep the read order.
  return chosen
    .sort(
      (a, b) =>
        Number(b.pinned) - Number(a.pinned) || (b.importanceScore ?? 0) - (a.importanceScore ?? 0),
    )
    .slice(0, 6);
}

/** The chat's tasks this AI worked on or that name it; all tasks when none does. */
export function taskReceipts(
  tasks: readonly WorkspaceTask[],
  profile: MemberProfile,
): WorkspaceTask[] {
  const id = normalizeText(profile.id);
  const name = normalizeText(profile.name);
  const mine = tasks.filter(
    (t) =>
      (id !== '' && normalizeText(t.agentId) === id) ||
      (name !== '' && normalizeText(t.agent).includes(name)) ||
      mentionsMember(joined(t.title, t.inputText, t.outputText, t.workPackageKind), profile),
  );
  return (mine.length > 0 ? mine : tasks).slice(0, 5);
}

export function memberOutputs(
  artifacts: readonly OutputArtifact[],
  receipts: readonly WorkspaceTask[],
  profile: MemberProfile,
): OutputArtifact[] {
  const taskIds = new Set(receipts.map((t) => t.id));
  const mine = artifacts.filter(
    (a) =>
      (!!a.taskId && taskIds.has(a.taskId)) ||
      mentionsMember(joined(a.title, a.analysisSummary, a.analysisPreview), profile),
  );
  return (mine.length > 0 ? mine : artifacts).slice(0, 5);
}

export interface SkillPackage {
  id: string;
  label: string;
  description: string;
  path: string;
  contract: string;
}

/** The three skill packages every member carries, named after its profession and itself. */
export function skillPackages(
  profile: MemberProfile,
  professionId: string | undefined,
): SkillPackage[] {
  const s =
    normalizeText(professionId) ||
    normalizeText(profile.professionLabel) ||
    normalizeText(profile.role) ||
    'zarnu-member';
  const m = profile.id || normalizeText(profile.name);
  return [
    {
      id: `${s}-role-contract`,
      label: profile.role,
      description: `Role contract for ${profile.name} in ${profile.professionLabel}.`,
      path: `native/skills/${s}/${m}/SKILL.md`,
      contract: `${profile.name} should use role responsibility, private training memory, project memory, and execution receipts before replying or taking ownership.`,
    },
    {
      id: `${s}-memory-training`,
      label: 'Memory training',
      description: 'Private corrections, forget signals, and remembered preferences.',
      path: `native/skills/${s}/memory-training/SKILL.md`,
      contract:
        'Respect remembered facts, correction notes, forgotten message ids, and pinned project memory when routing work.',
    },
    {
      id: `${s}-execution-feedback`,
      label: 'Execution feedback',
      description: 'Tasks, tool receipts, browser evidence, and outputs feed future routing.',
      path: `native/skills/${s}/execution-feedback/SKILL.md`,
      contract:
        'Use task audit receipts, tool results, artifacts, and user confirmations as the growth loop for future work.',
    },
  ];
}
