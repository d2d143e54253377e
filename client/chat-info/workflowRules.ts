// Rules of the workflow drawer: the chain of AI and human steps a chat hands work along, how it
// is loaded, edited, checked and saved, and the recommended collaboration template.
import {
  asList,
  asObject,
  bilingualText,
  textOf,
  type Locale,
  type SessionAgent,
  type SessionWorkflow,
  type WorkflowConfig,
  type WorkspaceMember,
} from '../core';

export type StepType = 'AI' | 'HUMAN_GATE';

export interface WorkflowNode {
  key: string;
  type: StepType;
  label: string;
  description: string;
  agentKey?: string;
  targetUserIds?: string[];
  targetLabels?: string[];
  approvalTitle?: string;
  /** Members the drawer does not edit travel back to the server as they came. */
  [member: string]: unknown;
}

export interface WorkflowEdge {
  fromNodeKey: string;
  toNodeKey: string;
  instruction: string;
  [member: string]: unknown;
}

export interface WorkflowDraft {
  nodes: WorkflowNode[];
  edges: WorkflowEdge[];
  agentKeyMap: Record<string, string>;
}

export interface HumanTeammate {
  id: string;
  name: string;
  role?: string;
}

/** What every rule needs to know about the chat. */
export interface WorkflowContext {
  /** The chat's AI teammates, in board order. */
  agents: readonly SessionAgent[];
  /** The human teammates; never empty (see `humanTeammates`). */
  humans: readonly HumanTeammate[];
  locale: Locale;
}

const pick = (locale: Locale, en: string, zh: string) => (locale === 'zh' ? zh : en);

/** Human workspace members that are not archived, else the built-in "Me". */
export function humanTeammates(
  members: readonly WorkspaceMember[] | undefined,
  locale: Locale,
): HumanTeammate[] {
  const humans: HumanTeammate[] = [];
  for (const m of members ?? []) {
    if (textOf(m.kind).toUpperCase() !== 'HUMAN' || m.archived === true) continue;
    const id = textOf(m.id);
    if (id === '') continue;
    const role = textOf(m.role);
    humans.push({ id, name: textOf(m.name) || id, ...(role ? { role } : {}) });
  }
  if (humans.length > 0) return humans;
  return [{ id: 'owner', name: pick(locale, 'Me', '我'), role: pick(locale, 'Owner', '负责人') }];
}

const sanitized = (text: string, max: number) =>
  text.replace(/[^a-zA-Z0-9_-]/gu, '_').slice(0, max);

/** The key a step uses for an agent: one already mapped to that agent, else a new one. */
export function agentKeyFor(
  stepKey: string,
  agentId: string,
  map: Readonly<Record<string, string>>,
): string {
  const existing = Object.keys(map).find((key) => map[key] === agentId);
  return existing ?? `native_${sanitized(stepKey, 28)}_${sanitized(agentId, 16)}`;
}

function joinNames(names: readonly string[], locale: Locale): string {
  if (names.length === 0) return pick(locale, 'human teammate', '真人成员');
  return names.join(pick(locale, ', ', '、'));
}

/** "Needs human: Ann, Bo · Review" / "待真人处理：Ann、Bo · 复核". */
export function approvalTitleFor(labels: readonly string[], stepLabel: string, locale: Locale) {
  const names = joinNames(labels, locale);
  const label = bilingualText(stepLabel, locale);
  return pick(locale, `Needs human: ${names} · ${label}`, `待真人处理：${names} · ${label}`);
}

/** The names of human ids; an id that is no known teammate stands for itself. */
function namesOf(ids: readonly string[], humans: readonly HumanTeammate[]): string[] {
  return ids.map((id) => humans.find((h) => h.id === id)?.name ?? id);
}

const texts = (value: unknown): string[] =>
  asList(value).filter((v): v is string => typeof v === 'string' && v.trim() !== '');

function withAgent(node: WorkflowNode, agentId: string, map: Record<string, string>): WorkflowNode {
  const agentKey = agentKeyFor(node.key, agentId, map);
  map[agentKey] = agentId;
  return { ...node, agentKey };
}

function withDeciders(node: WorkflowNode, ids: string[], ctx: WorkflowContext): WorkflowNode {
  const targetLabels = namesOf(ids, ctx.humans);
  return {
    ...node,
    targetUserIds: ids,
    targetLabels,
    approvalTitle: approvalTitleFor(targetLabels, node.label, ctx.locale),
  };
}

function withoutHumanFields(node: WorkflowNode): WorkflowNode {
  const rest = { ...node };
  delete rest.targetUserIds;
  delete rest.targetLabels;
  delete rest.approvalTitle;
  return rest;
}

/** The workflow a chat starts from when it has none: an AI first pass, then a human review. */
export function starterWorkflow(ctx: WorkflowContext): WorkflowDraft {
  const { locale } = ctx;
  const first = ctx.agents[0];
  const ai: WorkflowNode = {
    key: 'native_starter_ai',
    type: 'AI',
    label: pick(locale, 'AI first pass', 'AI 初筛'),
    description: pick(
      locale,
      'Let AI organize goals, risks, and next steps first',
      '先让 AI 整理目标、风险和下一步',
    ),
  };
  const agentKeyMap: Record<string, string> = {};
  if (first) {
    ai.agentKey = 'native_starter_agent';
    agentKeyMap.native_starter_agent = first.agentId;
  }
  const human = withDeciders(
    {
      key: 'native_starter_human',
      type: 'HUMAN_GATE',
      label: pick(locale, 'Human review', '真人确认'),
      description: pick(
        locale,
        'Wait for a human teammate before continuing',
        '等待真人确认后继续推进',
      ),
    },
    [ctx.humans[0].id],
    ctx,
  );
  return {
    nodes: [ai, human],
    edges: [
      {
        fromNodeKey: ai.key,
        toNodeKey: human.key,
        instruction: pick(locale, 'Hand off for human review', '交给真人确认'),
      },
    ],
    agentKeyMap,
  };
}

function nodeOf(raw: unknown): WorkflowNode {
  const n = asObject(raw);
  const node: WorkflowNode = {
    ...n,
    key: textOf(n.key),
    type: textOf(n.type) === 'HUMAN_GATE' ? 'HUMAN_GATE' : 'AI',
    label: textOf(n.label),
    description: textOf(n.description),
  };
  // The members the drawer shows and edits hold texts, whatever the server kept.
  if (n.agentKey !== undefined) node.agentKey = textOf(n.agentKey);
  if (n.approvalTitle !== undefined) node.approvalTitle = textOf(n.approvalTitle);
  if (n.targetUserIds !== undefined) node.targetUserIds = texts(n.targetUserIds);
  if (n.targetLabels !== undefined) node.targetLabels = texts(n.targetLabels);
  return node;
}

function edgeOf(raw: unknown): WorkflowEdge {
  const e = asObject(raw);
  return {
    ...e,
    fromNodeKey: textOf(e.fromNodeKey),
    toNodeKey: textOf(e.toNodeKey),
    instruction: textOf(e.instruction),
  };
}

function keyMapOf(raw: unknown): Record<string, string> {
  const map: Record<string, string> = {};
  for (const [key, value] of Object.entries(asObject(raw))) {
    if (typeof value === 'string') map[key] = value;
  }
  return map;
}

/**
 * The editable copy of the chat's workflow: the server's steps when it has any, else the
 * starter; AI steps without a usable assignee get the first teammate, human steps without
 * deciders or approval title are completed.
 */
export function loadDraft(
  server: SessionWorkflow | undefined,
  ctx: WorkflowContext,
): WorkflowDraft {
  const serverNodes = asList(server?.workflowNodes);
  const draft: WorkflowDraft =
    serverNodes.length > 0
      ? {
          nodes: serverNodes.map(nodeOf),
          edges: asList(server?.workflowEdges).map(edgeOf),
          agentKeyMap: keyMapOf(server?.agentKeyMap),
        }
      : starterWorkflow(ctx);
  const map = { ...draft.agentKeyMap };
  const first = ctx.agents[0];
  const nodes = draft.nodes.map((node) => {
    if (node.type === 'AI') {
      if (first && !(node.agentKey && map[node.agentKey])) {
        const agentKey = `native_${sanitized(node.key, 28)}_${sanitized(first.agentId, 16)}`;
        map[agentKey] = first.agentId;
        return { ...node, agentKey };
      }
      return node;
    }
    const ids = texts(node.targetUserIds);
    const labels = texts(node.targetLabels);
    const title = textOf(node.approvalTitle).trim();
    if ((ids.length > 0 || labels.length > 0) && title !== '') return node;
    const deciders = ids.length > 0 ? ids : [ctx.humans[0].id];
    const targetLabels = labels.length > 0 ? labels : namesOf(deciders, ctx.humans);
    return {
      ...node,
      targetUserIds: deciders,
      targetLabels,
      approvalTitle: title || approvalTitleFor(targetLabels, node.label, ctx.locale),
    };
  });
  return { nodes, edges: draft.edges, agentKeyMap: map };
}

/** The first step that blocks saving: an AI step without assignee, a human step without decider. */
export function firstInvalidStep(draft: WorkflowDraft): WorkflowNode | undefined {
  return draft.nodes.find((node) => {
    if (node.type === 'AI') return !node.agentKey || !draft.agentKeyMap[node.agentKey];
    const hasDeciders = texts(node.targetLabels).length > 0 || texts(node.targetUserIds).length > 0;
    return textOf(node.approvalTitle).trim() === '' || !hasDeciders;
  });
}

export function invalidStepWarning(node: WorkflowNode, locale: Locale): string {
  const label = bilingualText(node.label, locale);
  if (node.type === 'AI') {
    return pick(locale, `"${label}" needs an AI assignee.`, `“${label}” 还没有指定 AI。`);
  }
  return pick(locale, `"${label}" needs a human assignee.`, `“${label}” 还没有真人处理人。`);
}

/** Who takes new work first: the entry step, told in one line. */
export function defaultRouteLine(
  draft: WorkflowDraft,
  entryNodeKey: string | undefined,
  ctx: WorkflowContext,
): string {
  const { locale } = ctx;
  const entry = draft.nodes.find((n) => n.key === entryNodeKey) ?? draft.nodes[0];
  if (!entry) return pick(locale, 'Not set', '未配置');
  const label = bilingualText(entry.label, locale);
  if (entry.type === 'HUMAN_GATE') {
    const labels = texts(entry.targetLabels);
    const names = joinNames(
      labels.length > 0 ? labels : namesOf(texts(entry.targetUserIds), ctx.humans),
      locale,
    );
    return pick(locale, `Wait for ${names} · ${label}`, `先等 ${names} · ${label}`);
  }
  const agentId = entry.agentKey ? draft.agentKeyMap[entry.agentKey] : undefined;
  const agent = ctx.agents.find((a) => a.agentId === agentId);
  if (!agent) return pick(locale, 'Pick an AI for the entry node', '给入口节点指定 AI');
  return `${agent.name} · ${label}`;
}

// ---- Edits ---------------------------------------------------------------------------------

function replaceNode(
  draft: WorkflowDraft,
  key: string,
  change: (node: WorkflowNode, map: Record<string, string>) => WorkflowNode,
): WorkflowDraft {
  const map = { ...draft.agentKeyMap };
  const nodes = draft.nodes.map((n) => (n.key === key ? change(n, map) : n));
  return { ...draft, nodes, agentKeyMap: map };
}

export function renameStep(
  draft: WorkflowDraft,
  key: string,
  label: string,
  ctx: WorkflowContext,
): WorkflowDraft {
  return replaceNode(draft, key, (node) =>
    node.type === 'HUMAN_GATE'
      ? {
          ...node,
          label,
          approvalTitle: approvalTitleFor(texts(node.targetLabels), label, ctx.locale),
        }
      : { ...node, label },
  );
}

export function changeStepType(
  draft: WorkflowDraft,
  key: string,
  type: StepType,
  ctx: WorkflowContext,
): WorkflowDraft {
  const { locale } = ctx;
  return replaceNode(draft, key, (node, map) => {
    if (node.type === type) return node;
    if (type === 'AI') {
      let next: WorkflowNode = {
        ...withoutHumanFields(node),
        type: 'AI',
        description: node.description || pick(locale, 'Handled by AI', '交给 AI 执行'),
      };
      if (ctx.agents[0]) next = withAgent(next, ctx.agents[0].agentId, map);
      return next;
    }
    const rest = { ...node };
    delete rest.agentKey;
    return withDeciders(
      {
        ...rest,
        type: 'HUMAN_GATE',
        description:
          node.description ||
          pick(locale, 'Wait for a human teammate before continuing', '等待真人成员处理后继续'),
      },
      [ctx.humans[0].id],
      ctx,
    );
  });
}

/** Assigns a teammate to an AI step; the empty choice ('') removes the assignee. */
export function pickAssignee(draft: WorkflowDraft, key: string, agentId: string): WorkflowDraft {
  return replaceNode(draft, key, (node, map) => {
    if (agentId !== '') return withAgent(node, agentId, map);
    const rest = { ...node };
    delete rest.agentKey;
    return rest;
  });
}

/** Ticks or unticks a human decider; the last decider cannot be unticked. */
export function toggleDecider(
  draft: WorkflowDraft,
  key: string,
  humanId: string,
  ctx: WorkflowContext,
): WorkflowDraft {
  return replaceNode(draft, key, (node) => {
    const ids = texts(node.targetUserIds);
    let next: string[];
    if (!ids.includes(humanId)) next = [...ids, humanId];
    else if (ids.length > 1) next = ids.filter((id) => id !== humanId);
    else next = ids;
    return withDeciders(node, next, ctx);
  });
}

/** Adds a step at the end, joined to the former last step. `now` is the time in ms. */
export function addStep(
  draft: WorkflowDraft,
  type: StepType,
  ctx: WorkflowContext,
  now: number,
): WorkflowDraft {
  const { locale } = ctx;
  const q = draft.nodes.length + 1;
  const key = `native_manual_${now.toString(36)}_${q}`;
  const map = { ...draft.agentKeyMap };
  let node: WorkflowNode;
  if (type === 'AI') {
    node = {
      key,
      type,
      label: pick(locale, `AI node ${q}`, `AI 节点 ${q}`),
      description: pick(locale, 'Handled by AI', '交给 AI 执行'),
    };
    if (ctx.agents[0]) node = withAgent(node, ctx.agents[0].agentId, map);
  } else {
    node = withDeciders(
      {
        key,
        type,
        label: pick(locale, `Human node ${q}`, `真人节点 ${q}`),
        description: pick(
          locale,
          'Wait for a human teammate before continuing',
          '等待真人成员处理后继续',
        ),
      },
      [ctx.humans[0].id],
      ctx,
    );
  }
  const last = draft.nodes.at(-1);
  const edges = last
    ? [
        ...draft.edges,
        {
          fromNodeKey: last.key,
          toNodeKey: key,
          instruction: pick(locale, 'Continue to next step', '继续到下一步'),
        },
      ]
    : draft.edges;
  return { nodes: [...draft.nodes, node], edges, agentKeyMap: map };
}

/** Removes a step and every edge from or to it; its neighbours are not joined again. */
export function removeStep(draft: WorkflowDraft, key: string): WorkflowDraft {
  return {
    ...draft,
    nodes: draft.nodes.filter((n) => n.key !== key),
    edges: draft.edges.filter((e) => e.fromNodeKey !== key && e.toNodeKey !== key),
  };
}

/** What a save sends: the local chain with the server's entry, rules and approval policy. */
export function workflowToSave(
  draft: WorkflowDraft,
  server: SessionWorkflow | undefined,
): WorkflowConfig {
  const keys = new Set(draft.nodes.map((n) => n.key));
  return {
    entryNodeKey: textOf(server?.entryNodeKey) || draft.nodes[0]?.key,
    workflowRules: asList(server?.workflowRules),
    workflowNodes: draft.nodes,
    workflowEdges: draft.edges.filter((e) => keys.has(e.fromNodeKey) && keys.has(e.toNodeKey)),
    agentKeyMap: draft.agentKeyMap,
    approvalPolicy: server?.approvalPolicy,
  };
}

/** The collaboration template suggested for a chat of a project of this profession. */
export function recommendedTemplate(professionId: string | null | undefined): string {
  switch (professionId) {
    case 'contract-review':
      return 'contract-risk-ladder';
    case 'customer-follow-up':
    case 'operations-coordinator':
    case 'research-assistant':
    case 'browser-qa':
    case 'coding-assistant':
      return 'merchant-ops-loop';
    default:
      return 'sales-strike-team';
  }
}
