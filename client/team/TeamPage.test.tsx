// @vitest-environment jsdom
import { notifyManager, QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useAppStore, type ChatSession, type SessionAgent } from '../core';
import { TeamPage } from './TeamPage';

const server = vi.hoisted(() => ({
  sessions: [] as ChatSession[],
  agents: [] as SessionAgent[],
  catalog: [] as unknown[],
}));
const toasts = vi.hoisted(() => [] as string[]);

vi.mock('./api', () => ({
  teamApi: {
    workspaceHome: vi.fn(async () => ({ projects: [], sessions: server.sessions })),
    agentBoard: vi.fn(async () => server.agents),
    agentCatalog: vi.fn(async () => server.catalog),
    workspaceMembers: vi.fn(async () => []),
    agentLibrarySummary: vi.fn(async () => ({})),
    addSessionAgent: vi.fn(),
    openDirectSession: vi.fn(async () => ({ session: server.sessions[0], agent: null })),
  },
}));

vi.mock('../core', async (original) => ({ ...(await original<object>()), navigate: vi.fn() }));
vi.mock('../ui', async (original) => ({
  ...(await original<object>()),
  useToast: () => ({
    info: (t: string) => toasts.push(t),
    success: (t: string) => toasts.push(t),
    warn: (t: string) => toasts.push(t),
    error: (t: string) => toasts.push(t),
  }),
}));

notifyManager.setScheduler((callback) => callback());

const chat = (id: string, type: ChatSession['type']): ChatSession => ({
  id,
  projectId: 'p1',
  type,
  name: id,
  lastMessageAt: '',
  unreadCount: 0,
});

const catalogue = (count: number) =>
  Array.from({ length: count }, (_, i) => ({
    id: `c${i}`,
    agentName: `Agent ${i}`,
    label: { en: `Role ${i}`, zh: `角色 ${i}` },
    category: ['sales', 'design', 'support'][Math.floor(i / 10)],
    enabled: true,
    rolloutStage: 'v1',
  }));

async function show() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(
    <QueryClientProvider client={client}>
      <TeamPage />
    </QueryClientProvider>,
  );
  await act(async () => {
    for (let i = 0; i < 5; i += 1) await Promise.resolve();
  });
}

beforeEach(() => {
  useAppStore.setState({ locale: 'en', currentSessionId: null, currentProjectId: null });
  toasts.length = 0;
});
afterEach(cleanup);

describe('the team page', () => {
  it('without a group chat: no target line, no group section, Add only hints', async () => {
    server.sessions = [chat('dm', 'DIRECT')];
    server.agents = [];
    server.catalog = catalogue(1);
    await show();
    expect(screen.queryByTestId('native-team-target-group')).toBeNull();
    expect(screen.queryByText('Members in this chat')).toBeNull();
    fireEvent.click(screen.getByTestId('native-catalog-agent-add'));
    expect(toasts).toEqual(['Pick a group first']);
  });

  it('keeps the last teammate, pages the catalogue by twelve and starts again on a new query', async () => {
    server.sessions = [chat('g1', 'GROUP')];
    server.agents = [{ agentId: 'sag_1', name: 'Rex', avatar: 'R', state: 'idle' }];
    server.catalog = catalogue(30);
    await show();
    expect(screen.getByTestId('native-team-target-group').textContent).toBe('Target group · g1');
    expect(screen.getByTestId('native-team-board-remove')).toHaveProperty('disabled', true);

    const rows = () => screen.getAllByTestId('native-catalog-agent').length;
    const more = () => screen.getByTestId('native-team-catalog-load-more');
    expect([rows(), more().textContent]).toEqual([12, 'Show more · 18 remaining']);
    fireEvent.click(more());
    expect([rows(), more().textContent]).toEqual([24, 'Show more · 6 remaining']);
    fireEvent.change(screen.getByTestId('native-team-library-search'), {
      target: { value: 'agent' },
    });
    expect(rows()).toBe(12);
    expect(screen.getByTestId('native-team-summary').textContent).toMatch(/^30 matches · /);
  });
});
