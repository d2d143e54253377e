// @vitest-environment jsdom
// The four workspace drawers against faked operations: what they show, what they send, and
// how they report.
import { notifyManager, QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiRequestError, normalizeArtifact, normalizeMemoryItem, useAppStore } from '../core';
import { ConnectorsDrawer } from './ConnectorsDrawer';
import { useDrawerState } from './drawerState';
import { MemoryDrawer } from './MemoryDrawer';
import { OutputsDrawer } from './OutputsDrawer';
import { SchedulesDrawer, SchedulesSubtitle } from './SchedulesDrawer';

const api = vi.hoisted(() => ({
  connectorProviders: vi.fn(),
  connectorConnections: vi.fn(),
  startConnectorOAuth: vi.fn(),
  testConnector: vi.fn(),
  disconnectConnector: vi.fn(),
  listSchedules: vi.fn(),
  scheduleHealth: vi.fn(),
  createSchedule: vi.fn(),
  updateSchedule: vi.fn(),
  runScheduleNow: vi.fn(),
  deleteSchedule: vi.fn(),
  listMemoryItems: vi.fn(),
  createMemoryItem: vi.fn(),
  deleteMemoryItem: vi.fn(),
  listArtifacts: vi.fn(),
  saveArtifactToMemory: vi.fn(),
  openExternal: vi.fn(),
}));
vi.mock('../core', async (original) => ({ ...(await original<object>()), ...api }));

const toasts = vi.hoisted(() => ({
  info: vi.fn(),
  success: vi.fn(),
  warn: vi.fn(),
  error: vi.fn(),
}));
vi.mock('../frame/toasts', async (original) => ({
  ...(await original<object>()),
  useToast: () => toasts,
}));

notifyManager.setScheduler((callback) => callback());

async function renderWithCache(ui: ReactNode) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(<QueryClientProvider client={client}>{ui}</QueryClientProvider>);
  await act(async () => {});
}

const button = (id: string) => screen.getByTestId(id) as HTMLButtonElement;
const field = (id: string) => screen.getByTestId(id) as HTMLInputElement;

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

beforeEach(() => {
  Object.values(api).forEach((f) => f.mockReset());
  Object.values(toasts).forEach((f) => f.mockReset());
  localStorage.clear();
  useAppStore.setState({
    backendUrl: 'http://server',
    locale: 'en',
    currentProjectId: 'p1',
    currentSessionId: 'c1',
    taskAuditId: null,
  });
  useDrawerState.setState({ memoryDraft: '' });
  api.listMemoryItems.mockResolvedValue({ items: [] });
  api.listArtifacts.mockResolvedValue([]);
});

afterEach(cleanup);

describe('connectors drawer', () => {
  beforeEach(() => {
    useDrawerState.setState({ connectorBusy: null });
    api.connectorProviders.mockResolvedValue({
      providers: [
        { id: 'gmail', label: 'Gmail', scope: '', configured: true },
        { id: 'github', label: 'GitHub', scope: '', configured: true },
        { id: 'slack', label: 'Slack', scope: '', configured: false },
      ],
    });
    api.connectorConnections.mockResolvedValue({
      connections: [{ provider: 'gmail', providerEmail: 'ada@example.test' }],
    });
  });

  it('shows each provider with its state and counts what is authorized and configured', async () => {
    await renderWithCache(<ConnectorsDrawer />);
    const cards = screen.getAllByTestId('native-connector-provider');
    expect(cards.map((c) => c.dataset.status)).toEqual(['connected', 'ready', 'unconfigured']);
    expect(screen.getByTestId('native-connectors-summary').textContent).toBe(
      'Authorized1Configured2',
    );
    expect(cards[0].textContent).toContain('ada@example.test');
    expect(button('native-connector-github-connect').disabled).toBe(false);
    expect(button('native-connector-slack-connect').disabled).toBe(true);
  });

  it('disables every button while one provider is being verified, then names who was verified', async () => {
    const check = deferred<unknown>();
    api.testConnector.mockReturnValue(check.promise);
    await renderWithCache(<ConnectorsDrawer />);
    fireEvent.click(button('native-connector-gmail-test'));
    await act(async () => {});
    expect(button('native-connector-gmail-test').textContent).toBe('Checking');
    for (const id of [
      'native-connector-gmail-test',
      'native-connector-gmail-disconnect',
      'native-connector-github-connect',
    ]) {
      expect(button(id).disabled, id).toBe(true);
    }
    await act(async () => check.resolve({ provider: 'gmail', providerUserId: 'u7' }));
    expect(toasts.success).toHaveBeenCalledWith('Authorization verified: u7');
    expect(button('native-connector-github-connect').disabled).toBe(false);
    expect(api.connectorConnections).toHaveBeenCalledTimes(2); // the drawer was refreshed
  });

  it('opens the authorization address from the current page and reports a failure', async () => {
    api.startConnectorOAuth.mockResolvedValue({
      authorizeUrl: 'https://auth.example/authorize?x=1',
    });
    await renderWithCache(<ConnectorsDrawer />);
    await act(async () => fireEvent.click(button('native-connector-github-connect')));
    expect(api.startConnectorOAuth).toHaveBeenCalledWith(
      'http://server',
      'github',
      window.location.href,
    );
    expect(api.openExternal).toHaveBeenCalledWith('https://auth.example/authorize?x=1');
    expect(toasts.info).toHaveBeenCalledWith('Authorization opened');

    api.startConnectorOAuth.mockRejectedValue(new Error('CONNECTOR_NOT_CONFIGURED'));
    await act(async () => fireEvent.click(button('native-connector-github-connect')));
    expect(toasts.error).toHaveBeenCalledWith(
      'Could not start authorization: Error: CONNECTOR_NOT_CONFIGURED',
    );
    expect(useDrawerState.getState().connectorBusy).toBeNull();
  });

  it('offers a retry when a read failed and shows why token storage is not ready', async () => {
    api.connectorProviders.mockResolvedValue({
      providers: [{ id: 'github', label: 'GitHub', configured: true }],
      tokenCryptoReady: false,
      tokenCryptoReason: 'key file unreadable',
    });
    api.connectorConnections.mockRejectedValue(new Error('offline'));
    await renderWithCache(<ConnectorsDrawer />);
    const service = screen.getByTestId('native-connectors-service-state');
    expect(service.textContent).toContain('Secure token storage is not ready yet.');
    expect(service.textContent).toContain('key file unreadable');
    expect(screen.getByTestId('native-connector-provider').dataset.status).toBe('blocked');
    expect(button('native-connector-github-connect').disabled).toBe(true);

    api.connectorConnections.mockResolvedValue({ connections: [] });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Retry' })));
    expect(screen.queryByTestId('native-connectors-recovery')).toBeNull();
  });
});

const morning = {
  id: 'sch_1',
  triggerType: 'cron',
  cronExpr: '0 9 * * *',
  promptText: 'Morning brief',
  enabled: true,
  projectId: 'p-own',
};
const paused = {
  id: 'sch_2',
  triggerType: 'cron',
  cronExpr: '0 9 * * 1',
  promptText: 'Weekly',
  enabled: false,
};

describe('schedules drawer', () => {
  beforeEach(() => {
    useDrawerState.setState({
      newPrompt: 'Standup notes',
      newCron: '0 9 * * *',
      editing: null,
      receipt: null,
    });
    api.listSchedules.mockResolvedValue({ schedules: [morning, paused], storageReady: true });
    api.scheduleHealth.mockResolvedValue({ worker: { started: true } });
  });

  it('counts active schedules and shows a paused one with "Resume"', async () => {
    await renderWithCache(
      <>
        <p data-testid="subtitle">
          <SchedulesSubtitle />
        </p>
        <SchedulesDrawer />
      </>,
    );
    expect(screen.getByTestId('subtitle').textContent).toBe('1 active scheduled handoffs');
    expect(screen.getByTestId('native-schedules-summary').textContent).toBe('Active1Total2');
    const toggles = screen.getAllByTestId('native-schedule-toggle');
    expect(toggles.map((b) => b.textContent)).toEqual(['Pause', 'Resume']);
  });

  it('highlights the chip of the cron text, whether chosen or typed', async () => {
    await renderWithCache(
      <>
        <p data-testid="subtitle">
          <SchedulesSubtitle />
        </p>
        <SchedulesDrawer />
      </>,
    );
    const pressed = () =>
      screen
        .getAllByRole('button', { pressed: true })
        .map((b) => b.textContent)
        .join();
    expect(pressed()).toBe('Every morning');
    fireEvent.click(screen.getByRole('button', { name: 'Weekday mornings' }));
    expect(field('native-schedule-create-cron').value).toBe('0 9 * * 1-5');
    expect(pressed()).toBe('Weekday mornings');
    fireEvent.change(field('native-schedule-create-cron'), { target: { value: '0 9 * * 1' } });
    expect(pressed()).toBe('Every Monday');
  });

  it('creates with the cron as typed in the current chat, and keeps the fields when refused', async () => {
    await renderWithCache(
      <>
        <p data-testid="subtitle">
          <SchedulesSubtitle />
        </p>
        <SchedulesDrawer />
      </>,
    );
    fireEvent.change(field('native-schedule-create-cron'), { target: { value: '61 * * * *' } });
    api.createSchedule.mockRejectedValue(
      new ApiRequestError({ message: 'invalid minute field "61": values run 0-59', payload: null }),
    );
    await act(async () => fireEvent.click(screen.getByTestId('native-schedule-create')));
    expect(toasts.error).toHaveBeenCalledWith(
      'Create schedule failed: ApiRequestError: invalid minute field "61": values run 0-59',
    );
    expect(field('native-schedule-create-prompt').value).toBe('Standup notes');

    api.createSchedule.mockResolvedValue({ id: 'sch_3' });
    fireEvent.change(field('native-schedule-create-cron'), { target: { value: '*/5 * * * *' } });
    await act(async () => fireEvent.click(screen.getByTestId('native-schedule-create')));
    expect(api.createSchedule).toHaveBeenLastCalledWith('http://server', {
      triggerType: 'cron',
      cronExpr: '*/5 * * * *',
      promptText: 'Standup notes',
      projectId: 'p1',
      sessionId: 'c1',
      enabled: true,
    });
    expect(screen.getByTestId('native-schedule-action-receipt').textContent).toBe(
      'Scheduled handoff created',
    );
    expect(field('native-schedule-create-prompt').value).toBe('');
    expect(field('native-schedule-create-cron').value).toBe('*/5 * * * *');
    expect((screen.getByTestId('native-schedule-create') as HTMLButtonElement).disabled).toBe(true);
  });

  it('runs now in the schedule project and the current chat, then opens the task', async () => {
    api.runScheduleNow.mockResolvedValue({
      latestRun: { status: 'TRIGGERED', workspaceTaskId: 't9' },
    });
    await renderWithCache(
      <>
        <p data-testid="subtitle">
          <SchedulesSubtitle />
        </p>
        <SchedulesDrawer />
      </>,
    );
    await act(async () => fireEvent.click(screen.getAllByTestId('native-schedule-run-now')[0]));
    expect(api.runScheduleNow).toHaveBeenCalledWith('http://server', 'sch_1', {
      projectId: 'p-own',
      sessionId: 'c1',
      agentId: undefined,
    });
    expect(useAppStore.getState().taskAuditId).toBe('t9');
    expect(screen.getByTestId('native-schedule-action-receipt').textContent).toBe(
      'Schedule run queued',
    );
  });

  it('edits one schedule at a time and cannot save blank fields', async () => {
    api.updateSchedule.mockResolvedValue({});
    await renderWithCache(
      <>
        <p data-testid="subtitle">
          <SchedulesSubtitle />
        </p>
        <SchedulesDrawer />
      </>,
    );
    const [first, second] = screen.getAllByTestId('native-schedule-edit');
    fireEvent.click(first);
    fireEvent.click(second);
    expect(screen.getAllByTestId('native-schedule-edit-prompt')).toHaveLength(1);
    expect(field('native-schedule-edit-prompt').value).toBe('Weekly');

    const save = screen.getByTestId('native-schedule-edit-save') as HTMLButtonElement;
    fireEvent.change(field('native-schedule-edit-cron'), { target: { value: '   ' } });
    expect(save.disabled).toBe(true);
    fireEvent.change(field('native-schedule-edit-cron'), { target: { value: ' 0 8 * * 2 ' } });
    await act(async () => fireEvent.click(save));
    expect(api.updateSchedule).toHaveBeenCalledWith('http://server', 'sch_2', {
      promptText: 'Weekly',
      cronExpr: '0 8 * * 2',
    });
    expect(screen.queryByTestId('native-schedule-edit-prompt')).toBeNull();
    expect(screen.getByTestId('native-schedule-action-receipt').textContent).toBe(
      'Schedule updated',
    );
  });

  it('shows the danger box when the list cannot be read', async () => {
    api.listSchedules.mockRejectedValue(new Error('offline'));
    await renderWithCache(
      <>
        <p data-testid="subtitle">
          <SchedulesSubtitle />
        </p>
        <SchedulesDrawer />
      </>,
    );
    expect(screen.getByRole('alert').textContent).toBe(
      'Scheduled handoffs are resyncing. Manual chat tasks still work.',
    );
    expect(screen.getByTestId('native-schedules-service-state').className).toContain('warn');
  });
});

const output = (id: string, meta: Record<string, unknown> = {}) =>
  normalizeArtifact('http://server', { id, name: `${id}.txt`, metadataJson: meta }, 'c1');

describe('which memory and outputs the drawers read', () => {
  it.each([
    ['a chat without a project', null, 'c1', { sessionId: 'c1', projectId: null }],
    ['a project without a chat', 'p1', null, { sessionId: null, projectId: 'p1' }],
    ['a chat in a project: the chat only', 'p1', 'c1', { sessionId: 'c1', projectId: null }],
  ])('%s', async (_name, projectId, sessionId, query) => {
    useAppStore.setState({ currentProjectId: projectId, currentSessionId: sessionId });
    await renderWithCache(
      <>
        <MemoryDrawer />
        <OutputsDrawer />
      </>,
    );
    expect(api.listArtifacts).toHaveBeenCalledWith('http://server', { ...query, limit: 30 });
    const memory = screen.getByTestId('native-memory-drawer').textContent;
    if (projectId) expect(memory).toContain('No project memory yet.');
    else expect(memory).toBe('Open a chat first so Zarnu can choose the right project memory.');
  });

  it('asks for a chat when neither a chat nor a project is open', async () => {
    useAppStore.setState({ currentProjectId: null, currentSessionId: null });
    await renderWithCache(
      <>
        <MemoryDrawer />
        <OutputsDrawer />
      </>,
    );
    expect(api.listArtifacts).not.toHaveBeenCalled();
    expect(screen.getByTestId('native-artifacts-drawer').textContent).toBe(
      'Open a chat first so Zarnu can load outputs.',
    );
  });
});

describe('memory drawer', () => {
  it('saves the draft as a manual project memory and keeps it when saving fails', async () => {
    await renderWithCache(
      <>
        <MemoryDrawer />
        <OutputsDrawer />
      </>,
    );
    const input = screen.getByTestId('native-memory-add-input');
    fireEvent.change(input, { target: { value: 'Invoices go out on Fridays' } });
    api.createMemoryItem.mockRejectedValueOnce(new Error('MEMORY_SUMMARY_REQUIRED'));
    await act(async () => fireEvent.click(screen.getByTestId('native-memory-add')));
    expect(toasts.error).toHaveBeenCalledWith('Save failed: Error: MEMORY_SUMMARY_REQUIRED');
    expect(useDrawerState.getState().memoryDraft).toBe('Invoices go out on Fridays');

    api.createMemoryItem.mockResolvedValue({});
    await act(async () => fireEvent.click(screen.getByTestId('native-memory-add')));
    expect(api.createMemoryItem).toHaveBeenLastCalledWith('http://server', 'p1', {
      text: 'Invoices go out on Fridays',
      memoryType: 'CUSTOM',
      visibility: 'PROJECT',
      sourceSessionId: 'c1',
      tags: ['native-client', 'manual'],
      metadata: { source: 'native-memory-drawer' },
    });
    expect(toasts.success).toHaveBeenCalledWith('Memory saved');
    expect((input as HTMLTextAreaElement).value).toBe('');
    expect(api.listMemoryItems).toHaveBeenCalledTimes(2);
  });

  it('draws chips, at most four tags and the source line of each item', async () => {
    api.listMemoryItems.mockResolvedValue({
      items: [
        normalizeMemoryItem({
          id: 'm1',
          title: 'Tone',
          summaryText: 'Keep it short',
          memoryType: 'preference',
          pinned: true,
          tags: ['a', 'b', 'c', 'd', 'e', 'f', 'g'],
          sourceType: 'ARTIFACT',
        }),
      ],
    });
    await renderWithCache(
      <>
        <MemoryDrawer />
        <OutputsDrawer />
      </>,
    );
    const card = screen.getByTestId('native-memory-item');
    expect(card.textContent).toContain('PREFERENCEPROJECTPINNED');
    expect(card.textContent).toContain('#a#b#c#d');
    expect(card.textContent).not.toContain('#e');
    expect(card.textContent).toContain('ARTIFACT · ');
  });
});

describe('outputs drawer', () => {
  it('saves an output to memory once and continues it in the composer', async () => {
    api.listArtifacts.mockResolvedValue([
      output('saved', { memoryItemId: 'm9' }),
      output('fresh', { analysisSummary: 'Two lines' }),
    ]);
    api.saveArtifactToMemory.mockResolvedValue({});
    await renderWithCache(
      <>
        <MemoryDrawer />
        <OutputsDrawer />
      </>,
    );
    const [saved, fresh] = screen.getAllByTestId(
      'native-artifact-save-memory',
    ) as HTMLButtonElement[];
    expect([saved.textContent, saved.disabled]).toEqual(['In memory', true]);
    expect([fresh.textContent, fresh.disabled]).toEqual(['Save memory', false]);

    await act(async () => fireEvent.click(fresh));
    expect(api.saveArtifactToMemory).toHaveBeenCalledWith(
      'http://server',
      'p1',
      expect.objectContaining({ id: 'fresh' }),
    );
    expect(toasts.success).toHaveBeenCalledWith('Output saved to memory');
    expect(api.listMemoryItems).toHaveBeenCalledTimes(2);

    const prefills: string[] = [];
    window.addEventListener('zarnu:compose-prefill', (e) =>
      prefills.push((e as CustomEvent<{ text: string }>).detail.text),
    );
    fireEvent.click(screen.getAllByTestId('native-artifact-continue')[1]);
    expect(prefills).toEqual(['Continue from this output: fresh.txt\n\nTwo lines']);
    expect(localStorage.getItem('zarnu.compose.prefill')).toBe(prefills[0]);
    expect(toasts.success).toHaveBeenCalledWith('Added to composer');

    fireEvent.click(screen.getAllByTestId('native-artifact-download')[0]);
    expect(api.openExternal).toHaveBeenCalledWith(
      'http://server/workspace/artifacts/saved/download',
    );
  });
});
