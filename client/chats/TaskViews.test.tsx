// @vitest-environment jsdom
// The in-flight bar with its popover, the task audit drawer, and the activity toggle and panel.
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { TaskAudit, WorkspaceTask } from '../core';
import { useAppStore } from '../core';
import { ActivityPanel } from './ActivityPanel';
import { ActivityToggle } from './ActivityToggle';
import { TaskAuditDrawer } from './TaskAuditDrawer';
import { TaskBar } from './TaskBar';
import { testTask } from '../core/testing/tasks';

const api = vi.hoisted(() => ({ taskAudit: vi.fn(), retryTask: vi.fn() }));
vi.mock('./api', () => ({ chatsApi: api }));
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

function task(n: number, fields: Partial<WorkspaceTask> = {}): WorkspaceTask {
  return testTask({
    id: `t${n}`,
    title: `Task ${n}`,
    status: n % 2 ? 'SUCCESS' : 'RUNNING',
    ...fields,
  });
}

function emptyAudit(fields: Partial<WorkspaceTask> = {}): TaskAudit {
  return {
    task: task(1, fields),
    traces: [],
    handoffs: [],
    summary: {
      totalTraces: 0,
      toolCallsCount: 0,
      memoryHits: 0,
      approvalsCount: 0,
      handoffCount: 0,
    },
  };
}

let client: QueryClient;
function draw(node: ReactNode) {
  client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(<QueryClientProvider client={client}>{node}</QueryClientProvider>);
}

beforeEach(() => {
  useAppStore.setState({
    locale: 'en',
    backendUrl: 'http://server',
    tasks: [],
    taskAuditId: null,
    activityOpen: false,
    unseenActivityCount: 0,
    replies: [],
    outputs: [],
  });
  Object.values(api).forEach((f) => f.mockReset());
  Object.values(toasts).forEach((f) => f.mockReset());
});
afterEach(() => {
  cleanup();
  client?.clear();
});

describe('in-flight tasks bar', () => {
  it('shows the first 8 tasks, finished ones too, and one popover at a time', () => {
    draw(
      <>
        <TaskBar />
        <p>page</p>
      </>,
    );
    expect(screen.queryByTestId('native-task-bar')).toBeNull();
    act(() => useAppStore.setState({ tasks: Array.from({ length: 12 }, (_, i) => task(i + 1)) }));
    const chips = screen.getAllByTestId('native-task-chip');
    expect(chips.map((c) => c.getAttribute('aria-label'))).toEqual(
      Array.from({ length: 8 }, (_, i) => `Task ${i + 1} · ${(i + 1) % 2 ? 'SUCCESS' : 'RUNNING'}`),
    );

    fireEvent.click(chips[0]);
    expect(screen.getByRole('dialog', { name: 'Task details' }).textContent).toContain(
      'AI · SUCCESS',
    );
    fireEvent.click(chips[1]);
    expect(screen.getAllByRole('dialog')).toHaveLength(1);
    expect(chips[1].getAttribute('aria-expanded')).toBe('true');
    expect(chips[0].getAttribute('aria-expanded')).toBe('false');
    fireEvent.click(chips[1]);
    expect(screen.queryByRole('dialog')).toBeNull();

    fireEvent.click(chips[2]);
    fireEvent.mouseDown(screen.getByText('page'));
    expect(screen.queryByRole('dialog')).toBeNull();

    fireEvent.click(chips[3]);
    fireEvent.click(screen.getByTestId('native-task-audit-open'));
    expect(useAppStore.getState().taskAuditId).toBe('t4');
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});

describe('task audit drawer', () => {
  it('shows an untouched task as waiting, with zeros and the empty boxes', async () => {
    api.taskAudit.mockResolvedValue(emptyAudit({ status: 'QUEUED', agent: 'Iris' }));
    draw(<TaskAuditDrawer taskId="t1" />);
    const drawer = screen.getByTestId('native-task-audit-drawer');
    expect(drawer.getAttribute('aria-busy')).toBe('true');
    expect(drawer.textContent).toContain('Loading audit trail...');
    await screen.findByText('Waiting');
    expect(drawer.getAttribute('aria-busy')).toBe('false');
    expect(screen.getByRole('dialog', { name: 'Task 1' })).toBe(drawer);
    expect(drawer.textContent).toContain('QUEUED · Iris');
    const tiles = [...drawer.querySelectorAll('.z-stat-tile__value')].map((t) => t.textContent);
    expect(tiles).toEqual(['0', '0', '0', '0', '0', '0', '0', '0', '0']);
    expect(drawer.textContent).toContain(
      'No trace yet. It appears as soon as the AI starts working.',
    );
    expect(drawer.textContent).toContain('No handoff recorded for this task.');
    expect(screen.queryByTestId('task-replay-browser-detail')).toBeNull();
    expect(drawer.querySelector('.zc-audit-link')?.textContent).toMatch(/\/workspace\?audit=t1$/);
  });

  it('retrying follows the returned task; a failed retry leaves the drawer as it was', async () => {
    api.taskAudit.mockImplementation(async (_url: string, id: string) => ({
      ...emptyAudit(),
      task: task(1, { id, title: id === 't2' ? 'Second run' : 'First run' }),
    }));
    useAppStore.setState({ taskAuditId: 't1' });
    const Host = () => <TaskAuditDrawer taskId={useAppStore((s) => s.taskAuditId) ?? ''} />;
    draw(<Host />);
    await screen.findByRole('heading', { name: 'First run' });

    api.retryTask.mockRejectedValueOnce(new Error('409'));
    await act(async () => fireEvent.click(screen.getByTestId('task-replay-retry')));
    expect(toasts.error).toHaveBeenCalledWith('Could not retry this task');
    expect(useAppStore.getState().taskAuditId).toBe('t1');

    api.retryTask.mockResolvedValueOnce(task(2));
    await act(async () => fireEvent.click(screen.getByTestId('task-replay-retry')));
    expect(toasts.success).toHaveBeenCalledWith('Task queued again');
    expect(useAppStore.getState().taskAuditId).toBe('t2');
    await screen.findByRole('heading', { name: 'Second run' });
  });

  it('offers a retry of a failed audit request', async () => {
    api.taskAudit.mockRejectedValueOnce(new Error('down')).mockResolvedValueOnce(emptyAudit());
    draw(<TaskAuditDrawer taskId="t1" />);
    await screen.findByText('Audit request failed.');
    fireEvent.click(screen.getByRole('button', { name: 'Retry' }));
    await screen.findByText('Waiting');
    expect(screen.queryByText('Audit request failed.')).toBeNull();
  });

  it('continue hands the result to the composer and closes', async () => {
    api.taskAudit.mockResolvedValue(emptyAudit({ outputText: 'Draft ready' }));
    useAppStore.setState({ taskAuditId: 't1' });
    const heard: string[] = [];
    const listener = (e: Event) => heard.push((e as CustomEvent<{ text: string }>).detail.text);
    window.addEventListener('zarnu:compose-prefill', listener);
    draw(<TaskAuditDrawer taskId="t1" />);
    await screen.findByText('Waiting');
    fireEvent.click(screen.getByTestId('task-replay-tool-continue'));
    window.removeEventListener('zarnu:compose-prefill', listener);
    expect(heard).toEqual(['Continue from this task result:\nDraft ready']);
    expect(localStorage.getItem('zarnu.compose.prefill')).toBe(heard[0]);
    expect(useAppStore.getState().taskAuditId).toBeNull();
  });
});

describe('recent activity', () => {
  it('counts unseen activity up to "9+" and zeroes it on opening', () => {
    draw(
      <>
        <ActivityToggle />
        <ActivityPanel />
      </>,
    );
    const toggle = screen.getByRole('button', { name: 'Recent activity' });
    expect(screen.queryByTestId('native-activity-badge')).toBeNull();
    act(() => useAppStore.setState({ unseenActivityCount: 12 }));
    const badge = screen.getByTestId('native-activity-badge');
    expect(badge.textContent).toBe('9+');
    expect(badge.getAttribute('aria-label')).toBe('12 new activities');

    fireEvent.click(toggle);
    expect(toggle.getAttribute('aria-expanded')).toBe('true');
    expect(useAppStore.getState().unseenActivityCount).toBe(0);
    const panel = screen.getByRole('region', { name: 'Recent activity' });
    expect(panel.textContent).toContain('Activity · 0');
    expect(panel.textContent).toContain('No AI replies yet.');

    act(() => {
      useAppStore
        .getState()
        .appendOutput({ id: 'o1', title: 'Plan.md', receivedAt: '2026-01-01T10:00:00Z' });
      useAppStore.getState().appendReply({
        id: 'r1',
        text: 'Done',
        streaming: true,
        receivedAt: '2026-01-01T10:00:00Z',
      });
    });
    expect(panel.textContent).toContain('Activity · 2');
    const output = screen.getByRole('button', { name: 'Output Plan.md has no download link' });
    expect((output as HTMLButtonElement).disabled).toBe(true);
    expect(output.textContent).toContain('document ·');
    expect(screen.getByTestId('native-activity-reply').textContent).toContain('typing');

    fireEvent.click(screen.getByRole('button', { name: 'Hide recent activity' }));
    expect(screen.queryByRole('region', { name: 'Recent activity' })).toBeNull();
  });

  it('collects new teammate replies from a chat refresh, not what the chat already held', () => {
    draw(<ActivityPanel />);
    const key = ['session-detail', 'http://server', 's1'];
    const reply = (id: string) => ({
      id,
      role: 'assistant',
      agentId: 'Iris',
      text: `reply ${id}`,
      createdAt: '2026-01-01T10:00:00Z',
    });
    act(() => client.setQueryData(key, { messages: [reply('a')] }));
    act(() => client.setQueryData(key, { messages: [reply('a'), reply('b')] }));
    expect(useAppStore.getState().replies.map((r) => r.id)).toEqual(['b']);
    expect(useAppStore.getState().unseenActivityCount).toBe(1);
  });
});
