// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';

const shell = vi.hoisted(() => ({
  available: false,
  enabled: false,
  write: vi.fn<(on: boolean) => Promise<boolean>>(),
}));
vi.mock('../core', async (original) => ({
  ...(await original<object>()),
  autostartAvailable: () => shell.available,
  readAutostart: async () => shell.enabled,
  writeAutostart: shell.write,
}));

const { useAppStore } = await import('../core');
const { ToastLayer } = await import('../ui');
const { NotificationSettings } = await import('./NotificationSettings');

beforeEach(() => {
  useAppStore.setState({ locale: 'en', notificationsEnabled: true });
  shell.write.mockReset();
});
afterEach(cleanup);

const choice = (testId: string, label: string) =>
  screen.getByTestId(testId).querySelector<HTMLButtonElement>(`[data-value="${label}"]`)!;

it('turns notifications off and on; a browser is not offered starting at log-in', () => {
  shell.available = false;
  render(<NotificationSettings />);
  fireEvent.click(choice('native-settings-notifications', 'off'));
  expect(useAppStore.getState().notificationsEnabled).toBe(false);
  expect(localStorage.getItem('zarnu.notifications.enabled')).toBe('false');
  expect(screen.queryByText('Start Zarnu when I log in')).toBeNull();
});

it("in the desktop app shows the shell's autostart state, changes it, and says why it could not", async () => {
  Object.assign(shell, { available: true, enabled: true });
  render(
    <>
      <NotificationSettings />
      <ToastLayer />
    </>,
  );
  await act(async () => {});
  expect(choice('native-settings-autostart', 'on').getAttribute('aria-checked')).toBe('true');

  shell.write.mockResolvedValueOnce(false);
  await act(async () => fireEvent.click(choice('native-settings-autostart', 'off')));
  expect(shell.write).toHaveBeenCalledWith(false);
  expect(choice('native-settings-autostart', 'off').getAttribute('aria-checked')).toBe('true');

  shell.write.mockRejectedValueOnce('autostart: cannot write /home/u/.config/autostart: denied');
  await act(async () => fireEvent.click(choice('native-settings-autostart', 'on')));
  expect(choice('native-settings-autostart', 'off').getAttribute('aria-checked')).toBe('true');
  expect(
    screen.getByText(/Could not change starting at log-in: .*autostart: cannot write/),
  ).toBeTruthy();
});
