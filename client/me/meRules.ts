// The Me page's headline figures, each from the read that feeds it.
import type { ChatSession, WorkspaceBootstrap, WorkspaceMember } from '../core';
import { asList, asObject, textOf } from '../core';

/** A month of tokens counts as one conversation per this many. */
export const TOKENS_PER_CONVERSATION = 4000;

/** The first character of the name, else of the e-mail, else "U", upper-cased. */
export function avatarLetter(user: WorkspaceBootstrap['user']): string {
  const source = textOf(user?.name) || textOf(user?.email) || 'U';
  return (Array.from(source)[0] ?? 'U').toUpperCase();
}

export function conversationsThisMonth(tokensMonth: number): number {
  return Math.round(tokensMonth / TOKENS_PER_CONVERSATION);
}

export function groupRooms(sessions: readonly ChatSession[]): number {
  return sessions.filter((s) => s.type === 'GROUP').length;
}

/**
 * The library's count of joined AI members, else the distinct AI members of the workspace:
 * active members of kind "AI_AGENT", once per lower-cased "{key}:{name}", where key is the
 * member's source agent, else its base agent, else its id.
 */
export function aiPeople(
  summary: Record<string, unknown> | undefined,
  members: readonly WorkspaceMember[] | undefined,
): number {
  const joined = Number(summary?.joinedAiCount);
  if (Number.isFinite(joined) && joined > 0) return joined;
  const distinct = new Set<string>();
  for (const m of members ?? []) {
    if (m.kind !== 'AI_AGENT' || m.archived === true) continue;
    const key = textOf(m.sourceAgentId) || textOf(m.baseAgentId) || textOf(m.id);
    distinct.add(`${key}:${textOf(m.name)}`.toLowerCase());
  }
  return distinct.size;
}

export type RuntimeState = 'unknown' | 'ready' | 'not-ready';

export interface ConnectorFigures {
  total: number;
  configured: number;
  runtime: RuntimeState;
}

/** Providers and the service flags of the connector catalogue; undetermined before it loads. */
export function connectorFigures(catalogue: unknown): ConnectorFigures {
  if (catalogue === undefined) return { total: 0, configured: 0, runtime: 'unknown' };
  const answer = asObject(catalogue);
  const providers = asList(answer.providers).map(asObject);
  const flags = [answer.runtimeReady, answer.storageReady, answer.tokenCryptoReady];
  return {
    total: providers.length,
    configured: providers.filter((p) => p.configured === true).length,
    runtime: flags.some((f) => f === false) ? 'not-ready' : 'ready',
  };
}

/** Grouped the way the system writes numbers. */
export function formatCount(n: number): string {
  return n.toLocaleString();
}
