// "@" mentions in the composer: detection at the caret, candidates and replacement.

const trailingMention = /(^|\s)@([^\s@]{0,32})$/u;

/** The partial name after an "@" at the caret, or null when the caret is not in a mention. */
export function detectMention(textBeforeCaret: string): string | null {
  const match = trailingMention.exec(textBeforeCaret);
  return match ? match[2] : null;
}

export interface MentionAgent {
  agentId: string;
  name: string;
  sourceAgentId?: string | null;
  currentTaskTitle?: string | null;
}

export function mentionCandidates<A extends MentionAgent>(
  agents: readonly A[],
  query: string | null,
): A[] {
  if (query === null) return [];
  const needle = query.trim().toLowerCase();
  return agents
    .filter((a) =>
      [a.name, a.sourceAgentId, a.currentTaskTitle].some((field) =>
        (field ?? '').toLowerCase().includes(needle),
      ),
    )
    .slice(0, 8);
}

/**
 * Replaces the trailing mention before the caret by "@{name} ". Returns the new text; the caret goes to its end.
 * The text after the caret is kept.
 */
export function applyMention(text: string, caret: number, name: string): string {
  const before = text.slice(0, caret);
  const after = text.slice(caret);
  const match = /(\s?)@[^\s@]{0,32}$/u.exec(before);
  if (!match) return `${before}@${name} ${after}`;
  const lead = match[1] ? ' ' : '';
  return `${before.slice(0, match.index)}${lead}@${name} ${after}`;
}
