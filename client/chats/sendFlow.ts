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

/** What handing anything to a chat needs: the open chat, and a way to find one when none is. */
export interface ChatDeps {
  locale: Locale;
  backendUrl: string;
  currentSessionId: string | null;
  ensureSession(url: string): Promise<string>;
  makeCurrent(sessionId: string): void;
  send(url: string, sessionId: string, message: QuickMessage): Promise<unknown>;
}

export interface SendDeps extends ChatDeps {
  items: readonly DroppedItem[];
}

/** The open chat, else the chat a first message goes to, which then becomes the open one. */
export async function chatForMessage(deps: ChatDeps): Promise<string> {
  if (deps.currentSessionId) return deps.currentSessionId;
  const sessionId = await deps.ensureSession(deps.backendUrl);
  deps.makeCurrent(sessionId);
  return sessionId;
}

/** Resolves with the chat the message went to; rejects with the failure, leaving everything as it was. */
export async function sendToTeam(input: SendInput, deps: SendDeps): Promise<string> {
  // Scope is taken before a chat may be created, so items dropped with no chat open still travel.
  const scoped = attachmentsInScope(deps.items, deps.currentSessionId);
  // With a chat open the message leaves at once, without waiting a turn.
  const sessionId = deps.currentSessionId || (await chatForMessage(deps));
  const message = buildQuickMessage({ ...input, locale: deps.locale, scoped });
  await deps.send(deps.backendUrl, sessionId, message);
  return sessionId;
}
