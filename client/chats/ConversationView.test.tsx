// @vitest-environment jsdom
import { notifyManager, QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ChatMessage, ChatSession, WorkspaceTask } from '../core';
import { useAppStore } from '../core';
import { ConversationView } from './ConversationView';
import { testTask } from '../core/testing/tasks';

const server = vi.hoisted(() => ({
  messages: [] as ChatMessage[],
  tasks: [] as WorkspaceTask[],
  model: null as { mode: string } | null,
  retried: [] as string[],
}));

vi.mock('./api', () => ({
  chatsApi: {
    // Every poll normalises afresh: new objects with the same content.
    sessionDetail: vi.fn(async (_url: string, id: string) => ({
      session: {
        id,
        projectId: 'p1',
        type: 'GROUP',
        name: 'Launch room',
        lastMessageAt: '',
        unreadCount: 0,
      } as ChatSession,
      messages: server.messages.map((m) => structuredClone(m)),
    })),
    listTasks: vi.fn(async () => server.tasks.map((t) => ({ ...t }))),
    agentBoard: vi.fn(async () => []),
    chatRecord: vi.fn(async () => ({})),
    sessionMembers: vi.fn(async () => []),
    retryTask: vi.fn(async (_url: string, id: string) => {
      server.retried.push(id);
      return { id };
    }),
  },
}));

const renders = vi.hoisted(() => [] as string[]);
vi.mock('./messageTime', () => ({
  messageTimeLabel: (createdAt: string) => {
    renders.push(createdAt);
    return createdAt;
  },
}));

vi.mock('../core', async (original) => ({
  ...(await original<object>()),
  navigate: vi.fn(),
  modelSettingsRead: (url: string) => ({
    queryKey: ['model-settings', url],
    queryFn: async () => server.model,
  }),
}));
vi.mock('../ui', async (original) => ({
  ...(await original<object>()),
  useToast: () => ({ info: vi.fn(), success: vi.fn(), warn: vi.fn(), error: vi.fn() }),
}));

function message(n: number, card?: ChatMessage['card']): ChatMessage {
  return {
    id: `m${n}`,
    role: n % 2 ? 'user' : 'assistant',
    agentId: n % 2 ? undefined : 'Iris',
    text: `text ${n}`,
    createdAt: `2026-01-01T10:0${n}:00.000Z`,
    card,
  };
}

const task = (id: string, status: WorkspaceTask['status']) => testTask({ id, status });

let client: QueryClient;

// Query results reach the view at once instead of on a later timer, so each poll is one step.
notifyManager.setScheduler((callback) => callback());

async function poll() {
  await act(async () => {
    await client.refetchQueries();
  });
}

beforeEach(() => {
  renders.length = 0;
  server.messages = [
    message(1),
    message(2, { type: 'APPROVAL', approvalId: 'ap1', risk: 'HIGH', status: 'PENDING' }),
    message(3),
  ];
  server.tasks = [];
  server.model = null;
  server.retried = [];
  // No structural sharing: the entries themselves must skip unchanged messages.
  client = new QueryClient({
    defaultOptions: { queries: { retry: false, structuralSharing: false } },
  });
  useAppStore.setState({
    currentSessionId: 's1',
    backendUrl: 'http://127.0.0.1:1',
    tasks: [],
    locale: 'en',
  });
  Element.prototype.scrollTo = vi.fn();
});

afterEach(() => {
  cleanup();
  client.clear();
});

async function renderView() {
  render(
    <QueryClientProvider client={client}>
      <ConversationView />
    </QueryClientProvider>,
  );
  await screen.findAllByTestId('native-chat-message');
  await act(async () => {});
}

describe("the system's word in the chat", () => {
  it('leads an empty chat of a simulated team to the AI model settings, and only then', async () => {
    server.messages = [];
    server.model = { mode: 'simulated' };
    render(
      <QueryClientProvider client={client}>
        <ConversationView />
      </QueryClientProvider>,
    );
    const line = await screen.findByTestId('native-chat-simulated-team');
    expect(line.textContent).toBe(
      'Your team is simulated. Connect a model in Settings → AI model.',
    );
    await act(async () => screen.getByRole('button', { name: 'Settings → AI model' }).click());
    expect(useAppStore.getState().openDrawer).toBe('settings');
    await act(async () => useAppStore.setState({ locale: 'zh' }));
    expect(line.textContent).toBe('现在是模拟团队。在 设置 → AI 模型 中接入模型。');

    for (const model of [{ mode: 'model' }, null]) {
      server.model = model;
      await poll();
      expect(screen.queryByTestId('native-chat-simulated-team')).toBeNull();
      expect(screen.getByText('把任何东西扔进来')).toBeTruthy();
    }
  });

  it('shows a failed task as a failure with "Retry task" until the task runs again', async () => {
    server.messages = [
      message(1),
      {
        id: 'f1',
        role: 'system',
        notice: 'failure',
        agentId: 'Zarnu',
        text: 'The model server refused the API key (401).',
        createdAt: '2026-01-01T10:05:00.000Z',
        card: { type: 'TASK', taskId: 't7', title: 'Task failed', status: 'FAILED' },
      },
    ];
    server.tasks = [task('t7', 'FAILED')];
    await renderView();
    const failure = screen.getAllByTestId('native-chat-message')[1];
    expect(failure.dataset.notice).toBe('failure');
    expect(failure.textContent).toContain('The model server refused the API key (401).');

    const retry = await screen.findByTestId('native-chat-failure-retry');
    await act(async () => retry.click());
    expect(server.retried).toEqual(['t7']);

    server.tasks = [task('t7', 'QUEUED')];
    await poll();
    expect(screen.queryByTestId('native-chat-failure-retry')).toBeNull();
  });

  it('marks a reply as still being written until a poll brings it whole', async () => {
    const growing: ChatMessage = {
      id: 'a9',
      role: 'assistant',
      agentId: 'Iris',
      text: 'Launch plan: announce on',
      createdAt: '2026-01-01T10:05:00.000Z',
      streaming: true,
    };
    server.messages = [message(1), growing];
    await renderView();
    const reply = () => screen.getAllByTestId('native-chat-message')[1];
    expect(reply().getAttribute('aria-busy')).toBe('true');
    expect(reply().textContent).toContain('still writing…');

    server.messages = [message(1), { ...growing, text: 'Launch plan: announce on Monday.' }];
    delete server.messages[1].streaming;
    await poll();
    expect(reply().hasAttribute('aria-busy')).toBe(false);
    expect(reply().textContent).not.toContain('still writing');
    expect(reply().textContent).toContain('announce on Monday.');
  });
});

describe('conversation view polling', () => {
  it('an unchanged poll redraws no entry; a poll adding one message draws only that entry', async () => {
    await renderView();
    expect(renders.sort()).toEqual(server.messages.map((m) => m.createdAt).sort());

    renders.length = 0;
    await poll();
    await poll();
    expect(renders).toEqual([]);

    server.messages = [...server.messages, message(4)];
    await poll();
    expect(renders).toEqual([message(4).createdAt]);
    expect(screen.getAllByTestId('native-chat-message')).toHaveLength(4);

    // A card whose status changes redraws its own entry only.
    renders.length = 0;
    server.messages = server.messages.map((m) =>
      m.id === 'm2'
        ? { ...m, card: { type: 'APPROVAL', approvalId: 'ap1', risk: 'HIGH', status: 'APPROVED' } }
        : m,
    );
    await poll();
    expect(renders).toEqual([message(2).createdAt]);
    expect(screen.getByTestId('native-approval-resolved').textContent).toBe('Approved');
  });

  it('publishes tasks to the store only when their digest changes, and scrolls only on a new count', async () => {
    server.tasks = [task('t1', 'RUNNING'), task('t2', 'QUEUED')];
    const published: WorkspaceTask[][] = [];
    const off = useAppStore.subscribe((s, prev) => {
      if (s.tasks !== prev.tasks) published.push(s.tasks);
    });
    await renderView();
    expect(published).toHaveLength(1);
    expect(screen.getByTestId('native-chat-presence').textContent).toContain('AI · working');
    const scrolls = vi.mocked(Element.prototype.scrollTo).mock.calls.length;

    await poll();
    expect(published).toHaveLength(1);

    server.tasks = [task('t1', 'SUCCESS'), task('t2', 'QUEUED')];
    server.messages = server.messages.map((m) => (m.id === 'm1' ? { ...m, text: 'edited' } : m));
    await poll();
    expect(published).toHaveLength(2);
    expect(published[1].map((t) => t.status)).toEqual(['SUCCESS', 'QUEUED']);
    expect(vi.mocked(Element.prototype.scrollTo).mock.calls.length).toBe(scrolls);

    server.messages = [...server.messages, message(5)];
    await poll();
    expect(vi.mocked(Element.prototype.scrollTo).mock.calls.length).toBe(scrolls + 1);
    off();
  });
});

describe('a reply still arriving', () => {
  it('shows a still caret, is held back from screen readers, and ends as a plain message', async () => {
    server.messages = [message(1), { ...message(2), text: 'Here is', streaming: true }];
    await renderView();
    const growing = () => screen.getAllByTestId('native-chat-message')[1];
    expect(growing().getAttribute('aria-busy')).toBe('true');
    expect(growing().getAttribute('data-streaming')).toBe('true');
    expect(growing().querySelector('.zc-caret')?.getAttribute('aria-hidden')).toBe('true');

    server.messages = [message(1), { ...message(2), text: 'Here is the plan' }];
    await poll();
    expect(growing().textContent).toContain('Here is the plan');
    expect(growing().hasAttribute('aria-busy')).toBe(false);
    expect(growing().querySelector('.zc-caret')).toBeNull();
  });
});
