// Handing a message to the AI team: the chat it goes to and the message it carries.
import type { DroppedItem, Locale } from '../core';
import {
  attachmentsInScope,
  buildQuickMessage,
  type QuickMessage,
  type RoutedAgent,
} from './composerRules';

export interface SendInput {
  text: string;
  quote: string | null;
  routed: RoutedAgent | null;
  workpackKind: string | null;
}

export interface SendDeps {
  locale: Locale;
  backendUrl: string;
  currentSessionId: string | null;
  items: readonly DroppedItem[];
  ensureSession(url: string): Promise<string>;
  makeCurrent(sessionId: string): void;
  send(url: string, sessionId: string, message: QuickMessage): Promise<unknown>;
}

/** Resolves with the chat the message went to; rejects with the failure, leaving everything as it was. */
export async function sendToTeam(input: SendInput, deps: SendDeps): Promise<string> {
  // Scope is taken before a chat may be created, so items dropped with no chat open still travel.
  const scoped = attachmentsInScope(deps.items, deps.currentSessionId);
  let sessionId = deps.currentSessionId;
  if (!sessionId) {
    sessionId = await deps.ensureSession(deps.backendUrl);
    deps.makeCurrent(sessionId);
  }
  const message = buildQuickMessage({ ...input, locale: deps.locale, scoped });
  await deps.send(deps.backendUrl, sessionId, message);
  return sessionId;
}
