// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ZarnuShellBridge } from './bridgeGlobal';

// The runtime is told once, when the bridge module loads: each case loads it afresh.
async function load(bridge?: Partial<ZarnuShellBridge>) {
  vi.resetModules();
  if (bridge) window.__ZARNU__ = bridge as ZarnuShellBridge;
  else delete window.__ZARNU__;
  return import('./desktopNotifications');
}

const notice = { id: 'approval:a1', title: 'Send the offer', body: 'Iris' };

afterEach(() => {
  delete window.__ZARNU__;
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('desktop notifications in the shell', () => {
  const shell = (fields: Partial<ZarnuShellBridge>): Partial<ZarnuShellBridge> => ({
    version: '0.2.1',
    backendUrl: null,
    invoke: vi.fn(),
    setTitle: vi.fn(),
    onDragDrop: vi.fn(),
    ...fields,
  });

  it('asks the shell, which decides whether to show', async () => {
    const notify = vi
      .fn()
      .mockResolvedValueOnce({ shown: true })
      .mockResolvedValueOnce({ shown: false })
      .mockRejectedValueOnce('window:notify: no notification server');
    const m = await load(shell({ notify }));
    expect(m.desktopNotificationsAvailable()).toBe(true);
    expect(await m.showDesktopNotification(notice, vi.fn())).toBe(true);
    expect(notify).toHaveBeenCalledWith(notice);
    expect(await m.showDesktopNotification(notice, vi.fn())).toBe(false);
    expect(await m.showDesktopNotification(notice, vi.fn())).toBe(false);
  });

  it('shows nothing while the user has turned notifications off', async () => {
    const notify = vi.fn().mockResolvedValue({ shown: true });
    const m = await load(shell({ notify }));
    const { useAppStore } = await import('./store');
    useAppStore.getState().setNotificationsEnabled(false);
    expect(await m.showDesktopNotification(notice, vi.fn())).toBe(false);
    useAppStore.getState().setNotificationsEnabled(true);
    expect(await m.showDesktopNotification(notice, vi.fn())).toBe(true);
    expect(notify).toHaveBeenCalledTimes(1);
  });

  it('passes on activations only', async () => {
    let deliver: (e: { id: string; action: string }) => void = () => undefined;
    const unsubscribe = vi.fn();
    const onNotification = vi.fn((h: typeof deliver) => {
      deliver = h;
      return unsubscribe;
    });
    const m = await load(shell({ notify: vi.fn(), onNotification }));
    const handler = vi.fn();
    const off = m.subscribeNotificationActivations(handler);
    deliver({ id: 'approval:a1', action: 'activated' });
    deliver({ id: 'approval:a2', action: 'closed' });
    expect(handler.mock.calls).toEqual([['approval:a1']]);
    off();
    expect(unsubscribe).toHaveBeenCalled();
  });

  it('does nothing with a shell that has no notifications', async () => {
    const m = await load(shell({}));
    expect(m.desktopNotificationsAvailable()).toBe(false);
    expect(await m.showDesktopNotification(notice, vi.fn())).toBe(false);
    expect(m.subscribeNotificationActivations(vi.fn())).toBeTypeOf('function');
  });
});

describe('desktop notifications in a browser', () => {
  class FakeNotification {
    static permission = 'granted';
    static shown: FakeNotification[] = [];
    onclick: (() => void) | null = null;
    close = vi.fn();
    constructor(
      public title: string,
      public options: NotificationOptions,
    ) {
      FakeNotification.shown.push(this);
    }
  }

  it('shows one only when allowed and while the page is out of sight; a click leads back', async () => {
    FakeNotification.shown = [];
    vi.stubGlobal('Notification', FakeNotification);
    const focused = vi.spyOn(document, 'hasFocus');
    const m = await load();
    expect(m.desktopNotificationsAvailable()).toBe(true);

    focused.mockReturnValue(true);
    expect(await m.showDesktopNotification(notice, vi.fn())).toBe(false);

    focused.mockReturnValue(false);
    const activated = vi.fn();
    vi.spyOn(window, 'focus').mockImplementation(() => undefined);
    expect(await m.showDesktopNotification(notice, activated)).toBe(true);
    const [shown] = FakeNotification.shown;
    expect(shown.title).toBe('Send the offer');
    expect(shown.options).toEqual({ body: 'Iris', tag: 'approval:a1' });
    shown.onclick?.();
    expect(activated).toHaveBeenCalledTimes(1);
    expect(shown.close).toHaveBeenCalled();

    FakeNotification.permission = 'default';
    expect(m.desktopNotificationsAvailable()).toBe(false);
    expect(await m.showDesktopNotification(notice, vi.fn())).toBe(false);
    expect(FakeNotification.shown).toHaveLength(1);
  });
});
