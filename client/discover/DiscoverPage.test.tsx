// @vitest-environment jsdom
import { notifyManager, QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, render, screen } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useAppStore } from '../core';
import { DiscoverPage } from './DiscoverPage';

const fake = vi.hoisted(() => ({
  toasts: [] as string[],
}));

vi.mock('./api', () => ({
  discoverApi: {
    agentBoard: vi.fn(async () => []),
    reports: vi.fn(async () => []),
    neuralOverview: vi.fn(async () => ({ unreadSignals: 0, signalsToday: 0, pulseMemoryCount: 0 })),
    listApprovals: vi.fn(async () => []),
    listTasks: vi.fn(async () => [{ id: 't1', status: 'RUNNING' }]),
    sessionMembers: vi.fn(async () => []),
    listArtifacts: vi.fn(async () => []),
    listMemoryItems: vi.fn(async () => ({ items: [] })),
  },
}));

vi.mock('../core', async (original) => ({ ...(await original<object>()), navigate: vi.fn() }));
vi.mock('../ui', async (original) => ({
  ...(await original<object>()),
  useToast: () => ({
    info: (t: string) => fake.toasts.push(`info:${t}`),
    success: (t: string) => fake.toasts.push(`success:${t}`),
    warn: (t: string) => fake.toasts.push(`warn:${t}`),
    error: (t: string) => fake.toasts.push(`error:${t}`),
  }),
}));

const { discoverApi } = await import('./api');

notifyManager.setScheduler((callback) => callback());
let client: QueryClient;

beforeEach(() => {
  fake.toasts = [];
  vi.mocked(discoverApi.listTasks).mockClear();
  client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  useAppStore.setState({
    backendUrl: 'http://127.0.0.1:1',
    locale: 'en',
    currentProjectId: 'p1',
    currentSessionId: 's1',
    tasks: [],
  });
});

afterEach(() => {
  cleanup();
  client.clear();
  vi.useRealTimers();
});

function show(view: ReactNode) {
  return render(<QueryClientProvider client={client}>{view}</QueryClientProvider>);
}

describe('discover page', () => {
  it('reads nothing for 900 ms, then mirrors the chat tasks into the store', async () => {
    vi.useFakeTimers();
    show(<DiscoverPage />);
    await act(async () => vi.advanceTimersByTime(850));
    expect(discoverApi.listTasks).not.toHaveBeenCalled();
    expect(screen.getByTestId('discover-open-tasks').textContent).toContain(
      'Open the task stream in chat',
    );
    await act(async () => vi.advanceTimersByTime(100));
    expect(discoverApi.listTasks).toHaveBeenCalledWith(
      'http://127.0.0.1:1',
      's1',
      expect.any(Promise),
    );
    expect(useAppStore.getState().tasks.map((t) => t.id)).toEqual(['t1']);
    expect(screen.getByTestId('discover-open-tasks').textContent).toContain('1 moving now');
  });
});
