// What the page tells the desktop shell about the app as a whole: that something waits unread
// (the tray entry's attention state), the user's language (spelling dictionaries, the shell's own
// notes), and whether Zarnu starts when the user logs in. Outside the shell none of these exist:
// each call does nothing, and `autostartAvailable` says false so settings hide the choice.
import './bridgeGlobal';
import type { Locale } from './bilingual';
import { invokeCommand, isDesktopRuntime } from './nativeBridge';

function shellBridge() {
  return isDesktopRuntime() && typeof window !== 'undefined' ? window.__ZARNU__ : undefined;
}

/** Sets or clears the tray entry's attention state; never fails. */
export async function setUnread(unread: boolean): Promise<void> {
  const bridge = shellBridge();
  if (typeof bridge?.setUnread !== 'function') return;
  try {
    await bridge.setUnread(unread);
  } catch {
    // An older shell or a tray that cannot show attention: nothing to tell the user.
  }
}

/** Tells the shell the user's language; resolves with the spelling dictionaries it chose. */
export async function tellShellLocale(locale: Locale): Promise<string[]> {
  const bridge = shellBridge();
  if (typeof bridge?.setLocale !== 'function') return [];
  try {
    const answer = (await bridge.setLocale(locale)) as { spellChecking?: unknown } | null;
    const list = answer?.spellChecking;
    return Array.isArray(list) ? list.filter((d): d is string => typeof d === 'string') : [];
  } catch {
    return [];
  }
}

/** Whether "start when I log in" can be offered: only the desktop shell can start itself. */
export function autostartAvailable(): boolean {
  return isDesktopRuntime();
}

function enabledOf(answer: unknown): boolean {
  return (answer as { enabled?: unknown } | null)?.enabled === true;
}

/** Whether Zarnu starts when the user logs in; fails with the shell's "autostart: ..." text. */
export async function readAutostart(): Promise<boolean> {
  return enabledOf(await invokeCommand('get_autostart'));
}

/** Turns starting at log-in on or off; resolves with the state the shell reports afterwards. */
export async function writeAutostart(enabled: boolean): Promise<boolean> {
  return enabledOf(await invokeCommand('set_autostart', { enabled }));
}
