// What only the desktop app offers besides its window: the tray entry's attention state while
// something waits unread, and starting Zarnu when the user logs in. Outside the shell neither
// exists: `setUnread` does nothing, and `autostartAvailable` says false so settings hide the
// choice. Kept apart from the start-up code, since only notifications and settings need it.
import './bridgeGlobal';
import { desktopBridge, invokeCommand, isDesktopRuntime } from './nativeBridge';

/** Sets or clears the tray entry's attention state; never fails. */
export async function setUnread(unread: boolean): Promise<void> {
  const bridge = desktopBridge();
  if (typeof bridge?.setUnread !== 'function') return;
  try {
    await bridge.setUnread(unread);
  } catch {
    // An older shell or a tray that cannot show attention: nothing to tell the user.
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
