// @vitest-environment jsdom
// The schedules drawer against faked operations: what it shows, what it sends, and how it
// reports.
import { notifyManager, QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiRequestError, useAppStore } from '../core';
import { useScheduleDrawerState } from './scheduleDrawerState';
import { SchedulesDrawer, SchedulesSubtitle } from './SchedulesDrawer';

const api = vi.hoisted(() => ({
  listSchedules: vi.fn(),
  scheduleHealth: vi.fn(),
  createSchedule: vi.fn(),
  updateSchedule: vi.fn(),
  runScheduleNow: vi.fn(),
  deleteSchedule: vi.fn(),
}));
vi.mock('../core', async (original) => ({ ...(await original<object>()), ...api }));

const toasts = vi.hoisted(() => ({
  info: vi.fn(),
  success: vi.fn(),
  warn: vi.fn(),
  error: vi.fn(),
}));
vi.mock('../ui', async (original) => ({
  ...(await original<object>()),
  useToast: () => toasts,
}));

notifyManager.setScheduler((callback) => callback());

async function renderWithCache(ui: ReactNode) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(<QueryClientProvider client={client}>{ui}</QueryClientProvider>);
  await act(async () => {});
}

const field = (id: string) => screen.getByTestId(id) as HTMLInputElement;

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
});

afterEach(cleanup);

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
    useScheduleDrawerState.setState({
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
