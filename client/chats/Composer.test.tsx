// @vitest-environment jsdom
import { notifyManager, QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { DroppedItem, SessionAgent } from '../core';
import { fireAppEvent, useAppStore } from '../core';
import { Composer } from './Composer';

const api = vi.hoisted(() => ({
  sendQuickMessage: vi.fn(),
  ensureQuickdropSession: vi.fn(),
  agentBoard: vi.fn(),
}));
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

notifyManager.setScheduler((callback) => callback());

const iris: SessionAgent = { agentId: 'sa-iris', name: 'Iris', avatar: 'I', state: 'idle' };
const bo: SessionAgent = {
  agentId: 'sa-bo',
  name: 'Bo',
  avatar: 'B',
  state: 'idle',
  currentTaskTitle: 'Invoices',
};

const item = (id: string, sessionId: string | undefined, serverId?: string): DroppedItem => ({
  id,
  kind: 'file',
  name: `${id}.pdf`,
  status: 'uploaded',
  uploadedAt: '',
  sessionId,
  serverId,
});

let client: QueryClient;

async function renderComposer() {
  client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(
    <QueryClientProvider client={client}>
      <Composer />
    </QueryClientProvider>,
  );
  await act(async () => {});
  return screen.getByTestId('native-chat-input') as HTMLTextAreaElement;
}

function type(field: HTMLTextAreaElement, value: string) {
  fireEvent.change(field, { target: { value } });
  field.setSelectionRange(value.length, value.length);
  fireEvent.select(field);
}

beforeEach(() => {
  localStorage.clear();
  Object.values(api).forEach((f) => f.mockReset());
  Object.values(toasts).forEach((f) => f.mockReset());
  api.agentBoard.mockResolvedValue([iris, bo]);
  api.sendQuickMessage.mockResolvedValue({ ok: true });
  useAppStore.setState({
    currentSessionId: 's1',
    currentProjectId: 'p1',
    backendUrl: 'http://server',
    items: [],
    replyingTo: null,
    locale: 'en',
  });
});

afterEach(() => {
  cleanup();
  client.clear();
});

describe('composer', () => {
  it('an "@" mention routes the message to one teammate, and a send resets the route and the tray', async () => {
    useAppStore.setState({ items: [item('a', 's1', 'f1'), item('note', undefined)] });
    const field = await renderComposer();
    type(field, 'ask @ir');
    const picks = screen.getAllByTestId('native-mention-picker-item');
    expect(picks.map((p) => p.textContent)).toEqual(['IIrisAvailable']);
    fireEvent.pointerDown(picks[0]);
    expect(field.value).toBe('ask @Iris ');
    expect(screen.getByTestId('native-route-agent-chip').textContent).toContain('@Iris');
    expect(screen.queryByTestId('native-mention-picker')).toBeNull();

    fireEvent.click(screen.getByRole('button', { name: 'Choose workpack' }));
    fireEvent.click(screen.getByTestId('native-workpack-human_confirm'));
    await act(async () => {
      fireEvent.keyDown(field, { key: 'Enter', ctrlKey: true });
    });
    expect(api.sendQuickMessage).toHaveBeenCalledTimes(1);
    expect(api.sendQuickMessage).toHaveBeenCalledWith('http://server', 's1', {
      text: 'ask @Iris',
      itemIds: ['f1'],
      sessionAgentId: 'sa-iris',
      targetAgentName: 'Iris',
      recipientMode: 'MENTIONED',
      chatScope: 'DIRECT',
      workPackageKind: 'human_confirm',
      requireConfirmation: true,
    });
    expect(field.value).toBe('');
    expect(useAppStore.getState().items).toEqual([]);
    expect(screen.queryByTestId('native-route-agent-chip')).toBeNull();
    expect(screen.queryByTestId('native-workpack-chip')).toBeNull();
    expect(toasts.success).toHaveBeenCalledWith('Handed off to your AI team');
  });

  it('an "@" right after a letter shows no picker; an empty query shows every teammate', async () => {
    const field = await renderComposer();
    type(field, 'mail@');
    expect(screen.queryByTestId('native-mention-picker')).toBeNull();
    type(field, 'mail @');
    expect(screen.getAllByTestId('native-mention-picker-item')).toHaveLength(2);
  });

  it('the send guard lets one send run at a time; a failure keeps text, quote and tray', async () => {
    let fail!: (e: Error) => void;
    api.sendQuickMessage.mockImplementation(() => new Promise((_, reject) => (fail = reject)));
    useAppStore.setState({
      items: [item('a', 's1', 'f1')],
      replyingTo: { id: 'm1', text: 'earlier words' },
    });
    const field = await renderComposer();
    type(field, 'again');
    const send = screen.getByTestId('native-composer-send');
    fireEvent.pointerDown(send);
    fireEvent.click(send);
    fireEvent.keyDown(field, { key: 'Enter', metaKey: true });
    expect(api.sendQuickMessage).toHaveBeenCalledTimes(1);
    expect(api.sendQuickMessage.mock.calls[0][2].text).toBe('> earlier words\n\nagain');
    expect(send.textContent).toBe('Sending');
    await act(async () => fail(new Error('boom')));
    expect(toasts.error).toHaveBeenCalledWith('Send failed: Error: boom');
    expect(field.value).toBe('again');
    expect(useAppStore.getState().items).toHaveLength(1);
    expect(useAppStore.getState().replyingTo).not.toBeNull();
    expect(send.textContent).toBe('Send');
  });

  it('nothing to send: the button reports itself unavailable and does nothing', async () => {
    const field = await renderComposer();
    type(field, '   ');
    const send = screen.getByTestId('native-composer-send');
    expect(send.getAttribute('aria-disabled')).toBe('true');
    fireEvent.click(send);
    expect(api.sendQuickMessage).not.toHaveBeenCalled();
  });

  it('with no chat open the first message creates a chat and makes it current', async () => {
    useAppStore.setState({ currentSessionId: null });
    api.ensureQuickdropSession.mockResolvedValue('s-new');
    const field = await renderComposer();
    type(field, 'hello team');
    await act(async () => {
      fireEvent.click(screen.getByTestId('native-composer-send'));
    });
    expect(api.sendQuickMessage).toHaveBeenCalledWith(
      'http://server',
      's-new',
      expect.objectContaining({ text: 'hello team', chatScope: 'SESSION', recipientMode: 'ALL' }),
    );
    expect(useAppStore.getState().currentSessionId).toBe('s-new');
    expect(useAppStore.getState().currentProjectId).toBe('p1');
  });

  it('prefills replace the text: the persisted key on opening, the event later', async () => {
    localStorage.setItem('zarnu.compose.prefill', 'from the team page');
    const field = await renderComposer();
    expect(field.value).toBe('from the team page');
    expect(localStorage.getItem('zarnu.compose.prefill')).toBeNull();
    type(field, 'typed by hand');
    localStorage.setItem('zarnu.compose.prefill', 'continue this');
    act(() => fireAppEvent('zarnu:compose-prefill', { text: 'continue this' }));
    expect(field.value).toBe('continue this');
    expect(localStorage.getItem('zarnu.compose.prefill')).toBeNull();
  });

  it('switching chats clears the items of the previous chat with a toast', async () => {
    useAppStore.setState({ items: [item('a', 's1', 'f1')] });
    await renderComposer();
    expect(screen.getByTestId('native-composer-attachment-hint').textContent).toBe(
      'Ctrl+Enter to hand off 1 item',
    );
    act(() => useAppStore.getState().setCurrent({ sessionId: 's2' }));
    expect(useAppStore.getState().items).toEqual([]);
    expect(toasts.info).toHaveBeenCalledWith('Cleared attachments from the previous chat');
  });

  it('text entered without change events is taken while the field has the focus and as it leaves', async () => {
    vi.useFakeTimers();
    try {
      const field = await renderComposer();
      act(() => field.focus());
      field.value = 'dictated @';
      field.setSelectionRange(field.value.length, field.value.length);
      await act(async () => {
        vi.advanceTimersByTime(260);
      });
      expect(screen.getByTestId('native-composer-send').getAttribute('aria-disabled')).toBe(
        'false',
      );
      expect(screen.getAllByTestId('native-mention-picker-item')).toHaveLength(2);

      // Dictation that lands just before the focus moves away is not lost.
      field.value = 'dictated, then left';
      act(() => field.blur());
      expect(field.value).toBe('dictated, then left');
      expect(screen.queryByTestId('native-mention-picker')).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });

  it('dictation appends final text with one space; errors and a missing facility are reported', async () => {
    type Handlers = {
      onresult?: (e: unknown) => void;
      onerror?: (e: { error: string }) => void;
      start(): void;
      stop(): void;
    };
    const made: Handlers[] = [];
    class FakeRecognition {
      continuous = false;
      interimResults = false;
      lang = '';
      onresult: ((e: unknown) => void) | null = null;
      onerror: ((e: { error: string }) => void) | null = null;
      onend: (() => void) | null = null;
      constructor() {
        made.push(this as unknown as Handlers);
      }
      start() {}
      stop() {}
      abort() {}
    }
    const w = window as unknown as { webkitSpeechRecognition?: unknown };
    const field = await renderComposer();
    fireEvent.click(screen.getByTestId('native-voice-button'));
    expect(toasts.warn).toHaveBeenCalledWith(
      'This system WebView does not support voice transcription. Use dictation or type text.',
    );

    w.webkitSpeechRecognition = FakeRecognition;
    try {
      type(field, 'draft  ');
      fireEvent.click(screen.getByTestId('native-voice-button'));
      expect(screen.getByTestId('native-voice-button').getAttribute('aria-pressed')).toBe('true');
      const result = (text: string, isFinal: boolean) =>
        Object.assign([{ transcript: text }], { isFinal });
      act(() =>
        made[0].onresult?.({ resultIndex: 0, results: [result('ignored interim', false)] }),
      );
      expect(field.value).toBe('draft  ');
      act(() => made[0].onresult?.({ resultIndex: 0, results: [result(' the memo ', true)] }));
      expect(field.value).toBe('draft the memo');
      act(() => made[0].onerror?.({ error: 'No-Speech' }));
      expect(toasts.error).toHaveBeenCalledWith('No speech was detected. Try again.');
      expect(screen.getByTestId('native-voice-button').getAttribute('aria-pressed')).toBe('false');
    } finally {
      delete w.webkitSpeechRecognition;
    }
  });

  it('in touch mode Enter sends, and a line break without a key event sends on the next turn', async () => {
    const matchMedia = vi.fn(() => ({
      matches: true,
      addEventListener: vi.fn(),
      removeEventListener: vi.fn(),
    }));
    Object.defineProperty(window, 'matchMedia', { value: matchMedia, configurable: true });
    try {
      const field = await renderComposer();
      expect(field.placeholder).toBe('Say something, or hand attachments to AI…');
      type(field, 'first');
      await act(async () => {
        fireEvent.keyDown(field, { key: 'Enter' });
      });
      expect(api.sendQuickMessage).toHaveBeenCalledTimes(1);

      await act(async () => {
        fireEvent.change(field, { target: { value: 'second\n\n' } });
        await new Promise((r) => setTimeout(r, 0));
      });
      expect(api.sendQuickMessage).toHaveBeenCalledTimes(2);
      expect(api.sendQuickMessage.mock.calls[1][2].text).toBe('second');
    } finally {
      delete (window as { matchMedia?: unknown }).matchMedia;
    }
  });
});
