// @vitest-environment jsdom
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { act, render, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  MOTION_PAUSED_CLASS,
  PULSE_DIM_CLASS,
  PULSE_FRAME_MS,
  SPIN_RUN_MS,
  trackMotion,
  useMotionAllowed,
} from './motion';
import { Pulse } from './Pulse';

const root = document.documentElement;
const reduced = Object.assign(new EventTarget(), { matches: false });
window.matchMedia = (() => reduced) as unknown as typeof window.matchMedia;

function setVisibility(state: DocumentVisibilityState) {
  Object.defineProperty(document, 'visibilityState', { value: state, configurable: true });
  document.dispatchEvent(new Event('visibilitychange'));
}

describe('repeating motion', () => {
  let stop = () => {};
  afterEach(() => {
    stop();
    reduced.matches = false;
    setVisibility('visible');
  });

  it('pauses while the window is hidden or not focused, and is off under reduced motion', () => {
    stop = trackMotion(root, window);
    const motion = renderHook(() => useMotionAllowed());
    // The test document starts without the focus.
    expect(root.classList.contains(MOTION_PAUSED_CLASS)).toBe(true);
    expect(motion.result.current).toBe(false);

    act(() => window.dispatchEvent(new Event('focus')));
    expect(root.classList.contains(MOTION_PAUSED_CLASS)).toBe(false);
    expect(motion.result.current).toBe(true);

    act(() => setVisibility('hidden'));
    expect(root.classList.contains(MOTION_PAUSED_CLASS)).toBe(true);
    expect(motion.result.current).toBe(false);
    act(() => setVisibility('visible'));
    expect(motion.result.current).toBe(true);

    act(() => {
      reduced.matches = true;
      reduced.dispatchEvent(new Event('change'));
    });
    expect(motion.result.current).toBe(false);

    act(() => stop());
    expect(root.classList.contains(MOTION_PAUSED_CLASS)).toBe(false);
    expect(motion.result.current).toBe(true);
  });

  it('dims pulses and restarts spinners on timers that run only while something moves and the window is looked at', () => {
    vi.useFakeTimers();
    try {
      stop = trackMotion(root, window);
      act(() => window.dispatchEvent(new Event('focus')));
      expect(vi.getTimerCount()).toBe(0);
      const view = render(
        <>
          <Pulse className="dot" />
          <Pulse motion="spin" />
        </>,
      );
      const spans = () =>
        [...view.container.querySelectorAll('span')].map((el) => [el.className, el.dataset.beat]);
      const dim = () => root.classList.contains(PULSE_DIM_CLASS);
      expect(spans()).toEqual([
        ['dot z-pulse', undefined],
        ['z-spin', 'even'],
      ]);
      expect(dim()).toBe(false);
      act(() => vi.advanceTimersByTime(PULSE_FRAME_MS));
      expect(dim()).toBe(true);
      act(() => vi.advanceTimersByTime(PULSE_FRAME_MS));
      expect(dim()).toBe(false);
      act(() => vi.advanceTimersByTime(SPIN_RUN_MS - 2 * PULSE_FRAME_MS));
      expect(spans()[1][1]).toBe('odd');

      // Not focused: no timer runs, and pulses stay bright (at 6 s the seventh flip dimmed them).
      expect(dim()).toBe(true);
      act(() => window.dispatchEvent(new Event('blur')));
      expect(vi.getTimerCount()).toBe(0);
      expect(dim()).toBe(false);
      act(() => window.dispatchEvent(new Event('focus')));
      act(() => vi.advanceTimersByTime(SPIN_RUN_MS));
      expect(spans()[1][1]).toBe('even');

      view.unmount();
      expect(vi.getTimerCount()).toBe(0);
      expect(dim()).toBe(false);
    } finally {
      vi.useRealTimers();
    }
  });

  it('comes only from the shared classes, and none of them runs without end', () => {
    // Spelled with a class so that this file does not name the word it looks for.
    const endless = /\binfinit[e]\b/;
    const sources = (dir: string) =>
      readdirSync(dir, { recursive: true, encoding: 'utf8' })
        .filter((file) => /\.(css|tsx?)$/.test(file))
        .map((file) => join(dir, file));
    const client = join(__dirname, '..');
    const offenders = [...sources(client), ...sources(join(client, '..', 'assets'))].filter(
      (file) => endless.test(readFileSync(file, 'utf8')),
    );
    expect(offenders).toEqual([]);

    // A view's own animation plays once; what repeats uses the shared classes.
    const repeats = /animation(-iteration-count)?:[^;]*\s([2-9]|\d{2,})\s*;/;
    const ownPulses = sources(client).filter(
      (file) => file.endsWith('.css') && repeats.test(readFileSync(file, 'utf8')),
    );
    expect(ownPulses).toEqual([]);
  });
});
