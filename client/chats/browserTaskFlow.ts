// Handing a browser check to the chat and writing a check's result back into it.
import {
  browserLaunch,
  browserReceipt,
  type BrowserLaunchMode,
  type BrowserResultStatus,
  type BrowserTaskFields,
} from './browserTaskRules';
import { chatForMessage, type ChatDeps } from './sendFlow';

export interface BrowserTaskDeps extends ChatDeps {
  postToolResult(url: string, sessionId: string, result: Record<string, unknown>): Promise<unknown>;
  openPage(url: string): Promise<unknown>;
}

/** Resolves with the chat the check went to. */
export async function launchBrowserTask(
  fields: BrowserTaskFields,
  mode: BrowserLaunchMode,
  ownPage: string,
  deps: BrowserTaskDeps,
): Promise<string> {
  const sessionId = await chatForMessage(deps);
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
  const sessionId = await chatForMessage(deps);
  await deps.postToolResult(deps.backendUrl, sessionId, receipt);
  return sessionId;
}
