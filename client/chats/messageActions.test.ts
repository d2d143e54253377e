// @vitest-environment jsdom
// What each menu entry sends, invalidates and says; and that a training write survives a
// concurrent change of the chat memory.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ChatMessage, SessionMemory, SessionMemoryChanges } from '../core';
import { postSessionToolResult, updateSessionMemory } from '../core';
import { installRecordedFetch, type RecordedFetch } from '../core/testing/recordedFetch';
import { runMenuAction, type MenuActionDeps, type MenuState } from './messageActions';
import type { MenuContext, MenuEntryId } from './messageMenuRules';

const URL_ = 'http://server';

function setup(state: Partial<MenuState> = {}, memory: SessionMemory = {}) {
  const written: SessionMemoryChanges[] = [];
  const deps = {
    api: {
      messageAction: vi.fn(async () => ({})),
      sourceAction: vi.fn(async () => ({})),
      updateSessionMemory: vi.fn(
        async (_u: string, _s: string, change: (m: SessionMemory) => SessionMemoryChanges) => {
          written.push(change(memory));
        },
      ),
      postSessionToolResult: vi.fn(async () => ({})),
    },
    state: () => ({
      backendUrl: URL_,
      currentProjectId: 'p1',
      currentSessionId: 's1',
      locale: 'en' as const,
      ...state,
    }),
    toast: { info: vi.fn(), success: vi.fn(), error: vi.fn() },
    invalidate: vi.fn(),
    copyText: vi.fn(async () => undefined),
    reply: vi.fn(),
    openTaskAudit: vi.fn(),
    now: () => '2026-03-01T10:00:00.000Z',
  } satisfies MenuActionDeps;
  const toasts = () =>
    Object.entries(deps.toast).flatMap(([tone, f]) => f.mock.calls.map((c) => `${tone}: ${c[0]}`));
  return { deps, written, toasts };
}

function ctx(message: Partial<ChatMessage> = {}, chat: Partial<MenuContext> = {}): MenuContext {
  return {
    chatScope: 'GROUP',
    ...chat,
    message: {
      id: 'm1',
      role: 'assistant',
      agentId: 'Iris',
      text: 'The deadline is Friday',
      createdAt: '',
      ...message,
    },
  };
}

const MENU_KEYS = [
  ['session-detail', URL_, 's1'],
  ['session-tasks', URL_, 's1'],
  ['agent-board', URL_, 's1'],
  ['native-memory-items'],
];

describe('menu actions', () => {
  it.each<[MenuEntryId, string, object, string]>([
    ['plan', 'advance', { intent: 'turn_into_plan' }, 'success: Turning this into a plan…'],
    [
      'confirm',
      'handle-block',
      { intent: 'needs_confirmation' },
      'success: Flagged for your confirmation',
    ],
    ['continue', 'continue-training', {}, 'info: Continuing…'],
  ])('%s creates a task of the chat', async (id, action, extra, toast) => {
    const { deps, toasts } = setup();
    await runMenuAction(id, ctx(), deps);
    expect(deps.api.messageAction).toHaveBeenCalledWith(URL_, 'm1', action, {
      sessionId: 's1',
      text: 'The deadline is Friday',
      ...extra,
    });
    expect(deps.invalidate).toHaveBeenCalledWith(MENU_KEYS);
    expect(toasts()).toEqual([toast]);
  });

  it.each<[string, MenuEntryId, Partial<MenuState>, Partial<ChatMessage>, string]>([
    ['plan without a chat', 'plan', { currentSessionId: null }, {}, 'error: Open a chat first'],
    [
      'confirm without a chat',
      'confirm',
      { currentSessionId: null },
      {},
      'error: Open a chat first',
    ],
    [
      'continue on a blank message',
      'continue',
      {},
      { text: ' ' },
      'info: This needs a live session',
    ],
    [
      'remember without a project',
      'remember',
      { currentProjectId: null },
      {},
      'error: Open a project chat first',
    ],
    [
      'correct without a chat',
      'correct',
      { currentSessionId: null },
      {},
      'info: This needs a live session',
    ],
    ['forward', 'forward', {}, {}, 'info: Pick a chat to forward to (coming)'],
  ])('%s: a guard toast and no request', async (_name, id, state, message, toast) => {
    const { deps, toasts } = setup(state);
    await expect(runMenuAction(id, ctx(message), deps)).resolves.toBeUndefined();
    expect(toasts()).toEqual([toast]);
    expect(deps.api.messageAction).not.toHaveBeenCalled();
    expect(deps.api.updateSessionMemory).not.toHaveBeenCalled();
    expect(deps.invalidate).not.toHaveBeenCalled();
  });

  it('remember in a group chat saves a project memory item', async () => {
    const { deps, toasts } = setup({ currentSessionId: null });
    await runMenuAction('remember', ctx(), deps);
    expect(deps.api.messageAction).toHaveBeenCalledWith(URL_, 'm1', 'write-memory', {
      projectId: 'p1',
      sessionId: undefined,
      agentId: 'Iris',
      agentName: undefined,
      text: 'The deadline is Friday',
      scope: 'PROJECT',
    });
    expect(deps.invalidate).toHaveBeenCalledWith([['native-memory-items']]);
    expect(toasts()).toEqual(['success: Saved as memory']);
  });

  it('remember in a direct chat trains the teammate and creates no memory item', async () => {
    const direct = { chatScope: 'DIRECT', directAgentId: 'sa1', directAgentName: 'Iris' };
    const { deps, written, toasts } = setup({}, { summaryText: 'Room', revision: 3 });
    await runMenuAction('remember', ctx({ role: 'user', agentId: 'Dev' }, direct), deps);
    expect(deps.api.messageAction).not.toHaveBeenCalled();
    expect(written).toHaveLength(1);
    const record = (written[0].preferredStyle?.agentTraining as Record<string, unknown>).sa1;
    expect(record).toMatchObject({ agentId: 'sa1', agentName: 'Iris', sourceMessageIds: ['m1'] });
    expect(deps.api.postSessionToolResult).toHaveBeenCalledWith(URL_, 's1', {
      title: 'Iris remembered this',
      text: "This was saved only to Iris's private training record.",
      workPackageKind: 'memory_training',
      sessionAgentId: 'sa1',
      targetAgentName: 'Iris',
      chatScope: 'DIRECT',
      toolName: 'zarnu-agent-memory-domain',
      source: 'zarnu-agent-memory-domain',
      status: 'SUCCESS',
    });
    expect(deps.invalidate).toHaveBeenCalledWith(MENU_KEYS);
    expect(toasts()).toEqual(["success: Saved to Iris's private memory"]);
  });

  it('a lost receipt does not undo a training write', async () => {
    const { deps, toasts } = setup();
    deps.api.postSessionToolResult.mockRejectedValue(new Error('offline'));
    await runMenuAction('forget', ctx(), deps);
    expect(toasts()).toEqual(['success: Iris will forget this as basis']);
  });

  it('source entries send the card and name the action in the toast', async () => {
    const { deps, toasts } = setup({ locale: 'zh' });
    const card = {
      type: 'SOURCE' as const,
      sourceId: 'src1',
      sourceTitle: 'Q3',
      sourceUrl: 'https://x.test',
    };
    await runMenuAction('translate', ctx({ card }), deps);
    expect(deps.api.sourceAction).toHaveBeenCalledWith(URL_, 'src1', 'translate', {
      sessionId: 's1',
      projectId: 'p1',
      title: 'Q3',
      url: 'https://x.test',
    });
    expect(toasts()).toEqual(['info: 已请求 translate']);
  });

  it('reply, copy and replay act locally', async () => {
    const { deps, toasts } = setup();
    const message = ctx({ card: { type: 'TASK', taskId: 't9' } });
    await runMenuAction('reply', message, deps);
    await runMenuAction('replay', message, deps);
    await runMenuAction('copy', message, deps);
    deps.copyText.mockRejectedValueOnce(new Error('denied'));
    await runMenuAction('copy', message, deps);
    expect(deps.reply).toHaveBeenCalledWith(message.message);
    expect(deps.openTaskAudit).toHaveBeenCalledWith('t9');
    expect(deps.copyText).toHaveBeenCalledWith('The deadline is Friday');
    expect(toasts()).toEqual(['success: Copied', 'error: Copy failed']);
  });

  it.each<MenuEntryId>(['plan', 'correct', 'summarize'])(
    '%s passes a failure on, so the menu can stay open',
    async (id) => {
      const { deps, toasts } = setup();
      const boom = new Error('500');
      deps.api.messageAction.mockRejectedValue(boom);
      deps.api.updateSessionMemory.mockRejectedValue(boom);
      deps.api.sourceAction.mockRejectedValue(boom);
      const message = ctx({ card: { type: 'SOURCE', sourceId: 's', sourceTitle: 'S' } });
      await expect(runMenuAction(id, message, deps)).rejects.toBe(boom);
      expect(toasts()).toEqual([]);
      expect(deps.invalidate).not.toHaveBeenCalled();
    },
  );
});

describe('training against a server that keeps memory revisions', () => {
  let net: RecordedFetch;
  beforeEach(() => {
    localStorage.clear();
    net = installRecordedFetch();
  });
  afterEach(() => net.restore());

  it('re-applies the merge after a concurrent write, so both changes are kept', async () => {
    const path = '/workspace/sessions/s1/memory';
    let stored: Record<string, unknown> = {
      revision: 1,
      summaryText: 'Ops room',
      preferredStyle: { agentTraining: { Iris: { summaryText: 'first' } } },
    };
    let reads = 0;
    net.on('GET', path, () => {
      const answer = { body: { success: true, data: structuredClone(stored) } };
      // Someone else trains another teammate right after our first read.
      if (reads++ === 0) {
        stored = {
          ...stored,
          revision: 2,
          preferredStyle: {
            agentTraining: { Iris: { summaryText: 'first' }, Max: { agentName: 'Max' } },
          },
        };
      }
      return answer;
    });
    net.on('PATCH', path, (req) => {
      if (req.headers['If-Match'] !== `"${String(stored.revision)}"`) {
        return { status: 412, body: { success: false, error: 'MEMORY_CHANGED' } };
      }
      stored = { ...stored, ...(req.json as object), revision: Number(stored.revision) + 1 };
      return { body: { success: true, data: stored } };
    });
    const { deps } = setup();
    await runMenuAction('correct', ctx(), {
      ...deps,
      api: { ...deps.api, updateSessionMemory, postSessionToolResult },
    });

    const training = (stored.preferredStyle as { agentTraining: Record<string, unknown> })
      .agentTraining;
    expect(Object.keys(training).sort()).toEqual(['Iris', 'Max']);
    expect(training.Iris).toMatchObject({
      summaryText: 'first\nIris 收到一条纠正信号，后续回答要避免复用这条旧判断。',
      correctionNotes: ['用户纠正了这条旧判断：The deadline is Friday'],
    });
    expect(stored.revision).toBe(3);
    expect(net.calls.map((c) => `${c.method} ${c.pathname}`)).toEqual([
      `GET ${path}`,
      `PATCH ${path}`,
      `GET ${path}`,
      `PATCH ${path}`,
      'POST /workspace/sessions/s1/tool-result',
    ]);
  });
});
