// @vitest-environment jsdom
import { act, cleanup, render, screen } from '@testing-library/react';
import { QueryClientProvider } from '@tanstack/react-query';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { cacheFamily, createQueryCache, useAppStore } from '../core';
import { RemindersBanner } from './RemindersBanner';
import { useApprovalAlerts } from './useApprovalAlerts';

const fake = vi.hoisted(() => ({
  approvals: [] as Record<string, unknown>[],
  shown: [] as { id: string; title: string }[],
  activate: (() => undefined) as (id: string) => void,
  unsubscribed: 0,
  navigate: [] as string[],
}));

vi.mock('../core', async (original) => ({
  ...(await original<typeof import('../core')>()),
  desktopNotificationsAvailable: () => true,
  showDesktopNotification: vi.fn(async (n: { id: string; title: string }) => {
    fake.shown.push({ id: n.id, title: n.title });
    return true;
  }),
  subscribeNotificationActivations: (handler: (id: string) => void) => {
    fake.activate = handler;
    return () => {
      fake.unsubscribed += 1;
    };
  },
  navigate: (path: string) => fake.navigate.push(path),
}));
const api = vi.hoisted(() => ({
  listApprovals: vi.fn(async (...args: [string, (string | null)?]) => {
    void args;
    return fake.approvals.map((a) => ({ ...a }));
  }),
  projectList: vi.fn(async () => [{ id: 'p1' }]),
}));
vi.mock('./api', () => ({ approvalsApi: api }));

function Watcher() {
  useApprovalAlerts();
  return null;
}

// Lets the chained reads (project, approvals, reminders) settle.
async function settle(ms = 0) {
  await act(async () => vi.advanceTimersByTimeAsync(ms));
  for (let i = 0; i < 5; i++) await act(async () => vi.advanceTimersByTimeAsync(0));
}

const withCache = (node: ReactNode) => (
  <QueryClientProvider client={createQueryCache()}>{node}</QueryClientProvider>
);

beforeEach(() => {
  vi.useFakeTimers();
  Object.assign(fake, { approvals: [], shown: [], navigate: [], unsubscribed: 0 });
  api.listApprovals.mockClear();
  api.projectList.mockClear();
  useAppStore.setState({ backendUrl: 'http://127.0.0.1:1', locale: 'en' });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

it('announces each new pending approval once, every 30 s, and opens the approvals page', async () => {
  fake.approvals = [{ id: 'a1', status: 'PENDING', summary: 'Send the offer' }];
  const view = render(withCache(<Watcher />));
  await act(async () => {});
  expect(fake.shown).toEqual([{ id: 'approval:a1', title: 'Send the offer' }]);

  fake.approvals = [
    { id: 'a2', status: 'PENDING', summary: 'Pay the invoice' },
    { id: 'a1', status: 'PENDING', summary: 'Send the offer' },
    { id: 'a0', status: 'APPROVED', summary: 'Old' },
  ];
  await act(async () => vi.advanceTimersByTime(29_000));
  expect(fake.shown).toHaveLength(1);
  await act(async () => vi.advanceTimersByTime(1_000));
  expect(fake.shown.map((n) => n.id)).toEqual(['approval:a1', 'approval:a2']);

  fake.activate('approval:a2');
  fake.activate('something-else');
  expect(fake.navigate).toEqual(['/approvals']);

  view.unmount();
  expect(fake.unsubscribed).toBe(1);
  fake.approvals = [{ id: 'a3', status: 'PENDING', summary: 'Later' }];
  await act(async () => vi.advanceTimersByTime(60_000));
  expect(fake.shown).toHaveLength(2);
});

it('shares one approvals read with the reminders banner and keeps the project list', async () => {
  fake.approvals = [{ id: 'a1', status: 'PENDING', summary: 'Send the offer' }];
  const cache = createQueryCache();
  const projectsKey = ['workspace-home', 'http://127.0.0.1:1', 'projects'];
  render(
    <QueryClientProvider client={cache}>
      <Watcher />
      <RemindersBanner />
    </QueryClientProvider>,
  );
  await settle();
  expect(screen.getByTestId('native-reminders-banner').textContent).toContain('1 approval waiting');
  expect(api.listApprovals.mock.calls).toEqual([['http://127.0.0.1:1', 'p1']]);

  for (let i = 0; i < 4; i++) await settle(30_000);
  // One read each 30 s for both; the project list only when a minute old.
  expect(api.listApprovals).toHaveBeenCalledTimes(5);
  expect(api.projectList.mock.calls.length).toBeLessThanOrEqual(3);

  // A read that fails under the kept project list drops it, so the next read looks again.
  expect(cache.getQueryData(projectsKey)).toBeDefined();
  api.listApprovals.mockRejectedValueOnce(new Error('gone'));
  await settle(30_000);
  expect(cache.getQueryData(projectsKey)).toBeUndefined();
  await settle(30_000);
  expect(cache.getQueryData(projectsKey)).toBeDefined();
  expect(screen.getByTestId('native-reminders-banner')).toBeTruthy();
});

it('announces at once when a live notice marks the approvals stale, or another read finds one', async () => {
  const cache = createQueryCache();
  render(<QueryClientProvider client={cache}>{<Watcher />}</QueryClientProvider>);
  await settle();
  expect(fake.shown).toEqual([]);

  fake.approvals = [{ id: 'a1', status: 'PENDING', summary: 'Send the offer' }];
  await act(async () => void cache.invalidateQueries({ queryKey: cacheFamily('approvals') }));
  await settle();
  expect(fake.shown).toEqual([{ id: 'approval:a1', title: 'Send the offer' }]);

  // The reminders banner's read of the same approvals is looked at too.
  fake.approvals = [{ id: 'a2', status: 'PENDING', summary: 'Pay the invoice' }];
  render(<QueryClientProvider client={cache}>{<RemindersBanner />}</QueryClientProvider>);
  await act(async () => void cache.refetchQueries({ queryKey: cacheFamily('approvals') }));
  await settle();
  expect(fake.shown.map((n) => n.id)).toEqual(['approval:a1', 'approval:a2']);
});
