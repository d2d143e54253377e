// @vitest-environment jsdom
import { notifyManager, QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useAppStore, type SessionSettings } from '../core';
import { SessionInfoPage } from './SessionInfoPage';

const api = vi.hoisted(() => ({
  sessionSettings: vi.fn(),
  agentBoard: vi.fn(),
  workspaceHome: vi.fn(),
  listMemoryItems: vi.fn(),
  listArtifacts: vi.fn(),
  updateSession: vi.fn(),
}));
const navigate = vi.hoisted(() => vi.fn());
vi.mock('../core', async (original) => ({ ...(await original<object>()), ...api, navigate }));

const toasts = vi.hoisted(() => ({
  info: vi.fn(),
  success: vi.fn(),
  warn: vi.fn(),
  error: vi.fn(),
}));
vi.mock('../ui', async (original) => ({ ...(await original<object>()), useToast: () => toasts }));

notifyManager.setScheduler((callback) => callback());

let chat: SessionSettings;

beforeEach(() => {
  for (const f of [...Object.values(api), ...Object.values(toasts), navigate]) f.mockReset();
  chat = {
    sessionId: 's1',
    projectId: 'p1',
    name: 'Launch room',
    type: 'GROUP',
    pinned: false,
    memberCount: 4,
    createdAt: '2024-03-05T10:00:00Z',
    reportPolicy: 'on_complete',
    governanceLevel: 'normal',
  };
  api.sessionSettings.mockImplementation(async () => ({ ...chat }));
  api.updateSession.mockImplementation(async (_url: string, _id: string, patch: object) => {
    chat = { ...chat, ...patch };
    return chat;
  });
  api.agentBoard.mockResolvedValue([]);
  api.workspaceHome.mockResolvedValue({
    projects: [{ id: 'p1', professionId: 'contract-review', name: 'Legal', createdAt: '' }],
    sessions: [],
  });
  api.listMemoryItems.mockResolvedValue({ items: [], summary: { total: 7 } });
  api.listArtifacts.mockResolvedValue([{ id: 'a1' }, { id: 'a2' }]);
  useAppStore.setState({
    locale: 'en',
    backendUrl: 'http://server',
    currentProjectId: 'p1',
    currentSessionId: 's1',
    openDrawer: null,
  });
});
afterEach(cleanup);

async function renderPage() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(
    <QueryClientProvider client={client}>
      <SessionInfoPage sessionId="s1" />
    </QueryClientProvider>,
  );
  await act(async () => {});
}

const press = async (testId: string) => {
  await act(async () => {
    fireEvent.click(screen.getByTestId(testId));
  });
};
const value = (testId: string) => screen.getByTestId(testId).textContent ?? '';

describe('chat information page', () => {
  it('shows the chat, its team and figures', async () => {
    await renderPage();
    expect(value('group-info-title')).toBe('Launch room');
    expect(screen.getByText('4 AI members')).toBeTruthy();
    expect(
      ['Iris', 'Rex', 'Sana', 'Connie'].map((name) => screen.getByTitle(name).tagName),
    ).toEqual(Array(4).fill('BUTTON'));
    expect(value('group-info-memory')).toContain('7 items');
    expect(value('group-info-artifacts')).toContain('2 outputs');
    expect(api.listMemoryItems).toHaveBeenCalledWith('http://server', 'p1', { limit: 1 });
  });

  it('without settings it shows the defaults; without a project only the add tile', async () => {
    api.sessionSettings.mockRejectedValue(new Error('offline'));
    useAppStore.setState({ currentProjectId: null });
    await renderPage();
    expect(value('group-info-title')).toBe('Group');
    expect(screen.getByText('Direct message')).toBeTruthy();
    expect(value('group-info-report-policy')).toContain('When done');
    expect(value('group-info-governance-level')).toContain('Important things');
    expect(value('group-info-pin')).toContain('Off');
    expect(screen.getByTestId('group-info-add-ai').parentElement?.children).toHaveLength(1);
  });

  it('the report style row steps through its cycle with a toast each time', async () => {
    await renderPage();
    for (let i = 0; i < 3; i += 1) await press('group-info-report-policy');
    expect(api.updateSession.mock.calls.map((c) => c[2])).toEqual([
      { reportPolicy: 'always' },
      { reportPolicy: 'silent' },
      { reportPolicy: 'on_complete' },
    ]);
    expect(toasts.success).toHaveBeenCalledTimes(3);
    expect(toasts.success).toHaveBeenLastCalledWith('Report style updated');
    expect(value('group-info-report-policy')).toContain('When done');
  });

  it('renaming to the same name sends nothing; a failed rename still closes the dialog', async () => {
    await renderPage();
    await press('group-info-rename');
    fireEvent.change(screen.getByTestId('group-info-rename-input'), {
      target: { value: ' Launch room ' },
    });
    await press('group-info-rename-confirm');
    expect(screen.queryByTestId('group-info-rename-input')).toBeNull();
    expect(api.updateSession).not.toHaveBeenCalled();

    api.updateSession.mockRejectedValueOnce(new Error('boom'));
    await press('group-info-rename');
    const field = screen.getByTestId('group-info-rename-input');
    fireEvent.change(field, { target: { value: 'War room' } });
    await act(async () => {
      fireEvent.keyDown(field, { key: 'Enter' });
    });
    expect(api.updateSession).toHaveBeenCalledWith('http://server', 's1', { title: 'War room' });
    expect(toasts.error).toHaveBeenCalledWith('Could not update group');
    expect(screen.queryByTestId('group-info-rename-input')).toBeNull();
  });

  it('archiving goes to the chats with another chat to pick; a failed archive stays', async () => {
    await renderPage();
    api.updateSession.mockRejectedValueOnce(new Error('boom'));
    await press('group-info-archive');
    await press('group-info-action-confirm');
    expect(screen.queryByTestId('group-info-action-confirm')).toBeNull();
    expect(toasts.error).toHaveBeenCalledWith('Could not update group');
    expect(navigate).not.toHaveBeenCalled();

    await press('group-info-archive');
    await press('group-info-action-confirm');
    expect(api.updateSession).toHaveBeenLastCalledWith('http://server', 's1', {
      status: 'ARCHIVED',
    });
    expect(toasts.success).toHaveBeenCalledWith('Group archived');
    expect(navigate).toHaveBeenCalledWith('/chats');
    expect(useAppStore.getState().currentSessionId).toBeNull();
  });

  it('the workflow row opens its drawer over this chat on the chats page', async () => {
    useAppStore.setState({ currentSessionId: 'other', currentProjectId: null });
    await renderPage();
    await press('group-info-workflow');
    expect(useAppStore.getState()).toMatchObject({
      openDrawer: 'workflow',
      currentSessionId: 's1',
      currentProjectId: 'p1',
      currentMemberId: null,
    });
    expect(navigate).toHaveBeenCalledWith('/chats');
  });
});
