import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  makeToastId,
  registerToastAccess,
  showToast,
  TOAST_LIFETIME_MS,
  useToastStore,
} from './toasts';

describe('toasts', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    useToastStore.setState({ toasts: [] });
  });
  afterEach(() => vi.useRealTimers());

  it('ids are "t_", the time, "_" and four base-36 characters', () => {
    expect(makeToastId(1700000000000, 0.123456789)).toMatch(/^t_1700000000000_[0-9a-z]{4}$/);
  });

  it('calls from outside views do nothing until the layout registers the access point', () => {
    showToast('info', 'too early');
    expect(useToastStore.getState().toasts).toEqual([]);
    const unregister = registerToastAccess();
    showToast('warn', 'heads up');
    expect(useToastStore.getState().toasts.map((t) => [t.tone, t.text])).toEqual([
      ['warn', 'heads up'],
    ]);
    unregister();
  });

  it('each toast lives 3,200 ms from when it was raised, newest last', () => {
    const { push } = useToastStore.getState();
    push('success', 'first');
    vi.advanceTimersByTime(1000);
    push('error', 'second');
    expect(useToastStore.getState().toasts.map((t) => t.text)).toEqual(['first', 'second']);
    vi.advanceTimersByTime(TOAST_LIFETIME_MS - 1000);
    expect(useToastStore.getState().toasts.map((t) => t.text)).toEqual(['second']);
    vi.advanceTimersByTime(1000);
    expect(useToastStore.getState().toasts).toEqual([]);
  });
});
