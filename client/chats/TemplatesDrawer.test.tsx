// @vitest-environment jsdom
import { notifyManager, QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiRequestError, useAppStore, type TaskTemplate } from '../core';
import { TemplatesDrawer } from './TemplatesDrawer';
import { useTemplatesDrawerState } from './templatesDrawerState';

const api = vi.hoisted(() => ({ listTemplates: vi.fn(), startFromTemplate: vi.fn() }));
vi.mock('./api', () => ({ chatsApi: api }));
const navigate = vi.hoisted(() => vi.fn());
const toasts = vi.hoisted(() => ({
  info: vi.fn(),
  success: vi.fn(),
  warn: vi.fn(),
  error: vi.fn(),
}));
vi.mock('../core', async (original) => ({ ...(await original<object>()), navigate }));
vi.mock('../ui', async (original) => ({ ...(await original<object>()), useToast: () => toasts }));

notifyManager.setScheduler((callback) => callback());

const redline: TaskTemplate = {
  id: 'redline',
  title: 'Contract redline · 合同红线',
  category: 'Task',
  description: 'List risky clauses',
  estimatedCostUsd: 0,
  estimatedDurationS: 90,
  usedCount: 0,
};

let client: QueryClient;

beforeEach(() => {
  for (const f of [...Object.values(api), ...Object.values(toasts), navigate]) f.mockReset();
  api.listTemplates.mockResolvedValue([redline]);
  useTemplatesDrawerState.setState({ search: '', category: 'All', starting: false });
  useAppStore.setState({
    locale: 'en',
    backendUrl: 'http://server',
    currentProjectId: 'p1',
    currentSessionId: 'old',
    currentMemberId: 'm1',
    openDrawer: 'templates',
  });
});
afterEach(cleanup);

async function renderDrawer() {
  client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  vi.spyOn(client, 'invalidateQueries');
  render(
    <QueryClientProvider client={client}>
      <TemplatesDrawer />
    </QueryClientProvider>,
  );
  await act(async () => {});
}

const useButton = () => screen.getByTestId('native-template-use') as HTMLButtonElement;

describe('templates drawer', () => {
  it('a failed read says so instead of finding nothing', async () => {
    api.listTemplates.mockRejectedValue(
      new ApiRequestError({ message: 'down', status: 503, payload: null }),
    );
    await renderDrawer();
    expect(screen.getByText('Templates request failed.').getAttribute('role')).toBe('alert');
    expect(screen.queryByText('No matching templates.')).toBeNull();
  });

  it('starting a template lands in the new chat on the chats page', async () => {
    api.startFromTemplate.mockResolvedValue({ sessionId: 'new', projectId: 'p2', taskId: 't1' });
    await renderDrawer();
    await act(async () => {
      fireEvent.click(useButton());
    });
    expect(api.startFromTemplate).toHaveBeenCalledWith('http://server', 'redline', {
      projectId: 'p1',
      title: 'Contract redline',
      category: 'Task',
    });
    expect(useAppStore.getState()).toMatchObject({
      currentProjectId: 'p2',
      currentSessionId: 'new',
      currentMemberId: null,
      openDrawer: null,
    });
    expect(navigate).toHaveBeenCalledWith('/chats');
    expect(toasts.success).toHaveBeenCalledWith('Started Contract redline');
    const keys = vi.mocked(client.invalidateQueries).mock.calls.map((c) => c[0]?.queryKey);
    expect(keys).toEqual([
      ['workspace-home'],
      ['session-detail', 'http://server', 'new'],
      ['session-tasks', 'http://server', 'new'],
    ]);
  });

  it('a failing start keeps the drawer open and every button usable again', async () => {
    let fail: (e: Error) => void = () => undefined;
    api.startFromTemplate.mockReturnValue(new Promise((_, reject) => (fail = reject)));
    await renderDrawer();
    await act(async () => {
      fireEvent.click(useButton());
    });
    expect(useButton().disabled).toBe(true);
    expect(useButton().textContent).toBe('Starting');
    await act(async () => fail(new Error('PROJECT_REQUIRED_FOR_TEMPLATE')));
    expect(toasts.error).toHaveBeenCalledWith(
      'Template start failed: Error: PROJECT_REQUIRED_FOR_TEMPLATE',
    );
    expect(useButton().disabled).toBe(false);
    expect(useAppStore.getState()).toMatchObject({
      openDrawer: 'templates',
      currentSessionId: 'old',
    });
    expect(navigate).not.toHaveBeenCalled();
  });
});
