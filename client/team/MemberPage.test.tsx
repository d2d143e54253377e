// @vitest-environment jsdom
import { notifyManager, QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';
import { useAppStore } from '../core';
import { MemberPage } from './MemberPage';

// Every read answers; the group chat's teammate Rex carries an English role of its own.
const api = vi.hoisted(() => ({
  workspaceHome: vi.fn(async () => ({
    projects: [{ id: 'p1' }],
    sessions: [{ id: 'g1', projectId: 'p1', type: 'GROUP', name: 'Launch room' }],
  })),
  agentBoard: vi.fn(async () => [
    {
      agentId: 'a1',
      sourceAgentId: 'risk',
      name: 'Rex',
      avatar: 'R',
      state: 'idle',
      lastGrowth: 'Deal desk',
    },
  ]),
  sessionMemory: vi.fn(async () => ({})),
  listMemoryItems: vi.fn(async () => []),
  listTasks: vi.fn(async () => [{ id: 't1', title: 'Review the NDA', status: 'SUCCESS' }]),
  sessionMembers: vi.fn(async () => []),
  listArtifacts: vi.fn(async () => []),
}));
vi.mock('./api', () => ({ teamApi: api }));

notifyManager.setScheduler((callback) => callback());
afterEach(cleanup);

it('with no chat current shows the catalogue member alone, and picks no chat itself', async () => {
  useAppStore.setState({ locale: 'zh', currentSessionId: null, currentProjectId: null });
  const cache = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(
    <QueryClientProvider client={cache}>
      <MemberPage memberId="risk" />
    </QueryClientProvider>,
  );
  await act(async () => {});

  expect(screen.getByRole('heading', { name: 'Rex' })).toBeTruthy();
  // The catalogue's role in the page's language, not a chat teammate's English one.
  expect(screen.getByText('风险 · 合同审查')).toBeTruthy();
  expect(screen.queryByText(/Deal desk/)).toBeNull();
  expect(
    screen.getByText('还没有执行回灌。交办任务，或让这个 AI 产出一次成果后，这里会自动沉淀。'),
  ).toBeTruthy();
  expect(useAppStore.getState().currentSessionId).toBeNull();
  expect(api.agentBoard).not.toHaveBeenCalled();
  expect(api.listTasks).not.toHaveBeenCalled();
});
