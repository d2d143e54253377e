// @vitest-environment jsdom
import { act, render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useAppStore } from '../core';
import { BEAT_MS, trackMotion } from '../ui';
import { BackendStatus } from './BackendStatus';

const root = document.documentElement;
const reduced = Object.assign(new EventTarget(), { matches: false });
window.matchMedia = (() => reduced) as unknown as typeof window.matchMedia;

describe('backend status dot', () => {
  let stop = () => {};
  afterEach(() => stop());

  it('rings the status dot for a moment per online health answer, never while paused or offline', () => {
    vi.useFakeTimers();
    try {
      stop = trackMotion(root, window);
      act(() => window.dispatchEvent(new Event('focus')));
      const view = render(<BackendStatus />);
      const dot = () => view.container.querySelector('.z-backend__dot') as HTMLElement;
      const answer = (online: boolean) =>
        act(() =>
          useAppStore.getState().setBackend({ online, latencyMs: 4, url: 'http://a.test' }),
        );
      expect(dot().dataset.beat).toBeUndefined();

      answer(true);
      expect(dot().classList.contains('z-beat')).toBe(true);
      expect(dot().dataset.beat).toBe('on');
      act(() => vi.advanceTimersByTime(BEAT_MS));
      expect(dot().dataset.beat).toBeUndefined();
      // The same figures again still ring; a new answer during a ring makes it last from then.
      answer(true);
      act(() => vi.advanceTimersByTime(BEAT_MS - 100));
      answer(true);
      act(() => vi.advanceTimersByTime(BEAT_MS - 100));
      expect(dot().dataset.beat).toBe('on');
      act(() => vi.advanceTimersByTime(100));
      expect(dot().dataset.beat).toBeUndefined();

      // Losing the focus ends a ring at once; answers then change nothing on screen.
      answer(true);
      act(() => window.dispatchEvent(new Event('blur')));
      expect(dot().dataset.beat).toBeUndefined();
      answer(true);
      expect(dot().dataset.beat).toBeUndefined();

      act(() => window.dispatchEvent(new Event('focus')));
      expect(dot().dataset.beat).toBeUndefined();
      answer(false);
      expect(dot().classList.contains('z-beat')).toBe(false);
      expect(dot().dataset.beat).toBeUndefined();
      expect(vi.getTimerCount()).toBe(0);
    } finally {
      vi.useRealTimers();
    }
  });
});
