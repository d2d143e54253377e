// Desktop notifications for things that wait on the user while they look elsewhere. In the
// desktop shell the shell shows them (only while its window is hidden or unfocused); in a
// browser the web Notification API does, when the user has already allowed it. The client
// never asks for the permission itself. The user's switch in the settings silences them all.
import './bridgeGlobal';
import type { NotificationEvent, ShellNotification } from './bridgeGlobal';
import { desktopBridge } from './nativeBridge';
import { useAppStore } from './store';

export type { NotificationEvent, ShellNotification } from './bridgeGlobal';

function browserNotificationsAllowed(): boolean {
  return typeof Notification !== 'undefined' && Notification.permission === 'granted';
}

/** Whether a notification shown now could reach the user at all. */
export function desktopNotificationsAvailable(): boolean {
  const bridge = desktopBridge();
  if (bridge) return typeof bridge.notify === 'function';
  return browserNotificationsAllowed();
}

/** The page is out of sight: hidden, or another window has the focus. */
export function pageOutOfSight(): boolean {
  if (typeof document === 'undefined') return false;
  return document.visibilityState === 'hidden' || !document.hasFocus();
}

/**
 * Shows the notification; `onActivated` runs when the user clicks it in the browser (the shell
 * reports clicks through `subscribeNotificationActivations`). Resolves with whether it was shown;
 * never fails.
 */
export async function showDesktopNotification(
  notification: ShellNotification,
  onActivated: () => void,
): Promise<boolean> {
  if (!useAppStore.getState().notificationsEnabled) return false;
  const bridge = desktopBridge();
  if (bridge) {
    if (typeof bridge.notify !== 'function') return false;
    try {
      const answer = (await bridge.notify(notification)) as { shown?: unknown } | null;
      return answer?.shown === true;
    } catch {
      return false;
    }
  }
  if (!browserNotificationsAllowed() || !pageOutOfSight()) return false;
  try {
    const shown = new Notification(notification.title, {
      body: notification.body,
      tag: notification.id,
    });
    shown.onclick = () => {
      window.focus();
      shown.close();
      onActivated();
    };
    return true;
  } catch {
    return false;
  }
}

/** Calls the handler with the id of each notification the user activates in the shell. */
export function subscribeNotificationActivations(handler: (id: string) => void): () => void {
  const bridge = desktopBridge();
  if (!bridge || typeof bridge.onNotification !== 'function') return () => undefined;
  return bridge.onNotification((event: NotificationEvent) => {
    if (event.action === 'activated') handler(event.id);
  });
}
