// @vitest-environment jsdom
// The message menu as the user meets it: entries act on press, one at a time; a failure keeps
// the menu open; a touch hold of 600 ms opens the sheet.
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ChatMessage } from '../core';
import { useAppStore } from '../core';
import { MessageEntry } from './MessageEntry';
import { MessageMenu, type MenuAnchor } from './MessageMenu';

const api = vi.hoisted(() => ({
  messageAction: vi.fn(),
  sourceAction: vi.fn(),
  updateSessionMemory: vi.fn(),
  postSessionToolResult: vi.fn(),
}));
vi.mock('./api', () => ({ chatsApi: api }));
const toasts = vi.hoisted(() => ({
  info: vi.fn(),
  success: vi.fn(),
  warn: vi.fn(),
  error: vi.fn(),
}));
vi.mock('../core', async (original) => ({ ...(await original<object>()), navigate: vi.fn() }));
vi.mock('../ui', async (original) => ({ ...(await original<object>()), useToast: () => toasts }));

const message: ChatMessage = {
  id: 'm1',
  role: 'assistant',
  agentId: 'Iris',
  text: 'The deadline is Friday',
  createdAt: '2026-01-01T10:00:00.000Z',
};

function draw(anchor: Partial<MenuAnchor> = {}) {
  const onClose = vi.fn();
  const onReply = vi.fn();
  render(
    <QueryClientProvider client={new QueryClient()}>
      <button type="button">outside</button>
      <MessageMenu
        anchor={{ message, x: 10, y: 10, mode: 'menu', ...anchor }}
        chat={{ chatScope: 'GROUP' }}
        onReply={onReply}
        onClose={onClose}
      />
    </QueryClientProvider>,
  );
  return { onClose, onReply };
}

const entry = (id: string) => screen.getByTestId(`message-context-${id}`);

beforeEach(() => {
  useAppStore.setState({
    locale: 'en',
    backendUrl: 'http://server',
    currentSessionId: 's1',
    currentProjectId: 'p1',
  });
  Object.values(api).forEach((f) => f.mockReset());
  Object.values(toasts).forEach((f) => f.mockReset());
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('message menu', () => {
  it('acts on press, once, with every entry disabled while it runs, then closes', async () => {
    let finish: (v: unknown) => void = () => undefined;
    api.messageAction.mockReturnValue(new Promise((resolve) => (finish = resolve)));
    const { onClose } = draw();

    fireEvent.pointerDown(entry('plan'), { button: 0, pointerType: 'mouse' });
    fireEvent.click(entry('plan'), { detail: 1 });
    fireEvent.pointerDown(entry('confirm'), { button: 0, pointerType: 'mouse' });
    expect(api.messageAction).toHaveBeenCalledTimes(1);
    expect(entry('plan').textContent).toBe('📋Turn into a plan...');
    expect(entry('plan').getAttribute('aria-busy')).toBe('true');
    expect(screen.getAllByRole('menuitem').every((b) => (b as HTMLButtonElement).disabled)).toBe(
      true,
    );
    expect(onClose).not.toHaveBeenCalled();

    await act(async () => finish({}));
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(toasts.success).toHaveBeenCalledWith('Turning this into a plan…');
  });

  it('stays open after a failure and lets the user try again', async () => {
    api.messageAction.mockRejectedValueOnce(new Error('500')).mockResolvedValueOnce({});
    const { onClose } = draw();
    await act(async () => {
      fireEvent.pointerDown(entry('continue'), { button: 0, pointerType: 'mouse' });
    });
    expect(toasts.error).toHaveBeenCalledWith('Action failed. Please try again.');
    expect(onClose).not.toHaveBeenCalled();
    expect((entry('continue') as HTMLButtonElement).disabled).toBe(false);
    expect(entry('continue').textContent).toBe('↻Continue');

    // A keyboard activation is a click without a pointer.
    await act(async () => {
      fireEvent.click(entry('continue'), { detail: 0 });
    });
    expect(api.messageAction).toHaveBeenCalledTimes(2);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('closes on Escape and on a press outside, and stands inside the window', () => {
    const { onClose } = draw({ x: window.innerWidth - 50, y: window.innerHeight - 50 });
    const menu = screen.getByTestId('message-context-menu');
    expect(menu.style.left).toBe(`${window.innerWidth - 200}px`);
    expect(menu.style.top).toBe(`${window.innerHeight - 280}px`);
    fireEvent.mouseDown(entry('copy'));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.mouseDown(screen.getByText('outside'));
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  it('as a sheet, ends with Cancel and closes on the backdrop', () => {
    const { onClose } = draw({ mode: 'sheet' });
    const sheet = screen.getByTestId('message-context-sheet');
    expect(screen.getAllByRole('menuitem').map((b) => b.dataset.testid)).toContain(
      'message-context-forget',
    );
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    fireEvent.click(sheet.querySelector('.zc-sheet-backdrop') as Element);
    expect(onClose).toHaveBeenCalledTimes(2);
  });
});

describe('touch hold on a message', () => {
  function drawEntry() {
    const onOpenMenu = vi.fn();
    render(<MessageEntry message={message} locale="en" onOpenMenu={onOpenMenu} />);
    return { onOpenMenu, article: screen.getByTestId('native-chat-message') };
  }
  const at = (x: number, y: number) => ({ touches: [{ clientX: x, clientY: y }] });

  it('opens the sheet after 600 ms, not at 500 ms, and not when the finger moves', () => {
    vi.useFakeTimers();
    const { onOpenMenu, article } = drawEntry();

    fireEvent.touchStart(article, at(40, 60));
    act(() => void vi.advanceTimersByTime(500));
    expect(onOpenMenu).not.toHaveBeenCalled();
    // The browser's own long-press menu event is not a second way in.
    fireEvent.contextMenu(article, { clientX: 40, clientY: 60 });
    act(() => void vi.advanceTimersByTime(100));
    expect(onOpenMenu.mock.calls).toEqual([[message, 40, 60, 'sheet']]);
    fireEvent.touchEnd(article);

    fireEvent.touchStart(article, at(40, 60));
    act(() => void vi.advanceTimersByTime(300));
    fireEvent.touchEnd(article);
    fireEvent.touchStart(article, at(40, 60));
    fireEvent.touchMove(article, at(40, 90));
    act(() => void vi.advanceTimersByTime(1000));
    expect(onOpenMenu).toHaveBeenCalledTimes(1);

    fireEvent.touchEnd(article);
    fireEvent.contextMenu(article, { clientX: 5, clientY: 6 });
    expect(onOpenMenu).toHaveBeenLastCalledWith(message, 5, 6, 'menu');
  });
});
