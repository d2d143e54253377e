// @vitest-environment jsdom
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { act, render, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useAppStore } from '../core';
import { BackendStatus } from './BackendStatus';
import { MOTION_PAUSED_CLASS, PULSE_PERIOD_MS, trackMotion, useMotionAllowed } from './motion';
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

  it('beats the status dot once per online health answer, never while paused or offline', () => {
    stop = trackMotion(root, window);
    act(() => window.dispatchEvent(new Event('focus')));
    const view = render(<BackendStatus />);
    const dot = () => view.container.querySelector('.z-backend__dot') as HTMLElement;
    const answer = (online: boolean) =>
      act(() => useAppStore.getState().setBackend({ online, latencyMs: 4, url: 'http://a.test' }));

    answer(true);
    expect(dot().classList.contains('z-beat')).toBe(true);
    const first = dot().dataset.beat;
    // The same figures again still beat: the beat starts again.
    answer(true);
    const second = dot().dataset.beat;
    expect(second).not.toBe(first);

    act(() => window.dispatchEvent(new Event('blur')));
    answer(true);
    expect(dot().dataset.beat).toBe(second);

    act(() => window.dispatchEvent(new Event('focus')));
    answer(false);
    expect(dot().classList.contains('z-beat')).toBe(false);
  });

  it('restarts pulses once a run while the window is looked at, with no timer when nothing pulses', () => {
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
      const beats = () =>
        [...view.container.querySelectorAll('span')].map((el) => [el.className, el.dataset.beat]);
      expect(beats()).toEqual([
        ['dot z-pulse', 'even'],
        ['z-spin', 'even'],
      ]);
      act(() => vi.advanceTimersByTime(PULSE_PERIOD_MS));
      expect(beats().map(([, beat]) => beat)).toEqual(['odd', 'odd']);

      // Not focused: the clock stops (the pause class stops what is running).
      act(() => window.dispatchEvent(new Event('blur')));
      expect(vi.getTimerCount()).toBe(0);
      act(() => window.dispatchEvent(new Event('focus')));
      act(() => vi.advanceTimersByTime(PULSE_PERIOD_MS));
      expect(beats().map(([, beat]) => beat)).toEqual(['even', 'even']);

      view.unmount();
      expect(vi.getTimerCount()).toBe(0);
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
