// Handing a browser check to the chat and writing a check's result back into it.
import type { Locale } from '../core';
import {
  browserLaunch,
  browserReceipt,
  type BrowserLaunchMode,
  type BrowserResultStatus,
  type BrowserTaskFields,
} from './browserTaskRules';
import type { QuickMessage } from './composerRules';

export interface BrowserTaskDeps {
  locale: Locale;
  backendUrl: string;
  currentSessionId: string | null;
  ensureSession(url: string): Promise<string>;
  makeCurrent(sessionId: string): void;
  send(url: string, sessionId: string, message: QuickMessage): Promise<unknown>;
  postToolResult(url: string, sessionId: string, result: Record<string, unknown>): Promise<unknown>;
  openPage(url: string): Promise<unknown>;
}

/** The current chat, else the one a first message would go to (made current). */
async function chatOf(deps: BrowserTaskDeps): Promise<string> {
  if (deps.currentSessionId) return deps.currentSessionId;
  const sessionId = await deps.ensureSession(deps.backendUrl);
  deps.makeCurrent(sessionId);
  return sessionId;
}

/** Resolves with the chat the check went to. */
export async function launchBrowserTask(
  fields: BrowserTaskFields,
  mode: BrowserLaunchMode,
  ownPage: string,
  deps: BrowserTaskDeps,
): Promise<string> {
  const sessionId = await chatOf(deps);
  const launch = browserLaunch(fields, mode, ownPage, deps.locale);
  // The check goes to the team even when no system browser could be opened.
  if (mode === 'visible') await deps.openPage(launch.page).catch(() => undefined);
  await deps.send(deps.backendUrl, sessionId, {
    text: launch.text,
    itemIds: [],
    workPackageKind: 'browser_qa',
    requireConfirmation: launch.requireConfirmation,
    recipientMode: 'ALL',
    chatScope: 'SESSION',
  });
  return sessionId;
}

/**
 * Resolves with the chat the receipt went to, or null when there was nothing to write (checked
 * before any chat is looked up, so an empty write-back creates nothing).
 */
export async function writeBackBrowserResult(
  fields: BrowserTaskFields,
  status: BrowserResultStatus,
  deps: BrowserTaskDeps,
): Promise<string | null> {
  const receipt = browserReceipt(fields, status, deps.locale);
  if (!receipt) return null;
  const sessionId = await chatOf(deps);
  await deps.postToolResult(deps.backendUrl, sessionId, receipt);
  return sessionId;
}
