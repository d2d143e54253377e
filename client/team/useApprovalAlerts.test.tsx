// @vitest-environment jsdom
import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { useAppStore } from '../core';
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
}));
vi.mock('./workspaceApi', () => ({
  workspaceApi: { listApprovals: vi.fn(async () => fake.approvals.map((a) => ({ ...a }))) },
}));
vi.mock('./frameAccess', () => ({ navigate: (path: string) => fake.navigate.push(path) }));

function Watcher() {
  useApprovalAlerts();
  return null;
}

beforeEach(() => {
  vi.useFakeTimers();
  Object.assign(fake, { approvals: [], shown: [], navigate: [], unsubscribed: 0 });
  useAppStore.setState({ backendUrl: 'http://127.0.0.1:1', locale: 'en' });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

it('announces each new pending approval once, every 30 s, and opens the approvals page', async () => {
  fake.approvals = [{ id: 'a1', status: 'PENDING', summary: 'Send the offer' }];
  const view = render(<Watcher />);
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
