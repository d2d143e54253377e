// @vitest-environment jsdom
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { act, render, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { useAppStore } from '../core';
import { BackendStatus } from './BackendStatus';
import { MOTION_PAUSED_CLASS, trackMotion, useMotionAllowed } from './motion';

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

  it('comes only from the shared classes: no view defines an endless animation', () => {
    const client = join(__dirname, '..');
    const offenders = readdirSync(client, { recursive: true, encoding: 'utf8' })
      .filter((file) => /\.(css|tsx?)$/.test(file) && !/\.test\.tsx?$/.test(file))
      .filter((file) => /\binfinite\b/.test(readFileSync(join(client, file), 'utf8')));
    expect(offenders).toEqual([]);
  });
});
