import type { ChatMessage } from '../core';

function sameValue(a: unknown, b: unknown): boolean {
  if (Object.is(a, b)) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  const ka = Object.keys(a);
  const kb = Object.keys(b);
  if (ka.length !== kb.length) return false;
  return ka.every((k) =>
    sameValue((a as Record<string, unknown>)[k], (b as Record<string, unknown>)[k]),
  );
}

/**
 * Every poll normalises the events afresh, so an unchanged message arrives as a new object; comparing by content
 * keeps its entry from being drawn again.
 */
export function sameMessage(a: ChatMessage, b: ChatMessage): boolean {
  return (
    a === b ||
    (a.id === b.id &&
      a.role === b.role &&
      a.agentId === b.agentId &&
      a.text === b.text &&
      a.createdAt === b.createdAt &&
      a.streaming === b.streaming &&
      sameValue(a.card, b.card))
  );
}
