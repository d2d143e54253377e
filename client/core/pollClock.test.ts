import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPollClock, type PageVisibility } from './pollClock';

const BEAT = 5_000;

describe('poll clock', () => {
  let start = 0;
  let runs: [string, number][] = [];
  const seconds = () => (Date.now() - start) / 1000;
  const log = (name: string) => () => runs.push([name, seconds()]);

  beforeEach(() => {
    vi.useFakeTimers();
    start = Date.now();
    runs = [];
  });
  afterEach(() => vi.useRealTimers());

  it('puts polls started at different times on one beat', () => {
    const clock = createPollClock(BEAT);
    clock.every(log('chat'), 5_000);
    vi.advanceTimersByTime(1_200);
    clock.every(log('status'), 15_000); // nearest beat to 16.2 s: 15 s
    vi.advanceTimersByTime(1_800);
    clock.every(log('list'), 20_000); // nearest beat to 23 s: 25 s
    vi.advanceTimersByTime(46_000);
    expect(runs).toEqual([
      ['chat', 5],
      ['chat', 10],
      ['chat', 15],
      ['status', 15],
      ['chat', 20],
      ['chat', 25],
      ['list', 25],
      ['chat', 30],
      ['status', 30],
      ['chat', 35],
      ['chat', 40],
      ['chat', 45],
      ['status', 45],
      ['list', 45],
    ]);
  });

  it('stops a poll, keeps no timer once none is left, and starts a new beat after', () => {
    const clock = createPollClock(BEAT);
    const chat = clock.every(log('chat'), 5_000);
    const status = clock.every(log('status'), 15_000);
    vi.advanceTimersByTime(5_000);
    clock.stop(chat);
    clock.stop(chat);
    vi.advanceTimersByTime(10_000);
    clock.stop(status);
    expect(vi.getTimerCount()).toBe(0);
    vi.advanceTimersByTime(2_500);
    clock.every(log('again'), 5_000);
    vi.advanceTimersByTime(5_000);
    expect(runs).toEqual([
      ['chat', 5],
      ['status', 15],
      ['again', 22.5],
    ]);
  });

  it('runs each poll once after a late beat and stays on the beat', () => {
    const clock = createPollClock(BEAT);
    clock.every(log('chat'), 5_000);
    clock.every(log('status'), 15_000);
    // A sleeping machine: the clock jumps past several beats before the timer can fire.
    vi.setSystemTime(start + 32_000);
    vi.advanceTimersByTime(5_000 + 8_000);
    expect(runs).toEqual([
      ['chat', 37],
      ['status', 37],
      ['chat', 40],
      ['chat', 45],
      ['status', 45],
    ]);
  });

  it('lets a failing poll surface its error without holding back the others', async () => {
    const clock = createPollClock(BEAT);
    const errors: unknown[] = [];
    const onError = (error: unknown) => errors.push(error);
    process.on('uncaughtException', onError);
    try {
      clock.every(() => {
        throw new Error('broken poll');
      }, 5_000);
      clock.every(log('chat'), 5_000);
      vi.advanceTimersByTime(5_000);
      await vi.waitFor(() => expect(errors).toHaveLength(1));
    } finally {
      process.off('uncaughtException', onError);
    }
    expect(runs).toEqual([['chat', 5]]);
  });

  it('wakes only for polls that run while hidden, and goes on at the next beat once shown', () => {
    let hidden = false;
    const listeners = new Set<() => void>();
    const page: PageVisibility = {
      hidden: () => hidden,
      watch(listener) {
        listeners.add(listener);
        return () => listeners.delete(listener);
      },
    };
    const setHidden = (next: boolean) => {
      hidden = next;
      for (const listener of listeners) listener();
    };
    const clock = createPollClock(BEAT, page);
    const chat = clock.every(log('chat'), 5_000);
    clock.every(log('alerts'), 30_000, { whileHidden: true });
    vi.advanceTimersByTime(7_000);
    setHidden(true);
    vi.advanceTimersByTime(36_000); // to 43 s
    setHidden(false);
    vi.advanceTimersByTime(7_000); // to 50 s
    expect(runs).toEqual([
      ['chat', 5],
      ['alerts', 30],
      ['chat', 45],
      ['chat', 50],
    ]);

    // Hidden with only shown-only polls left: no timer at all.
    clock.stop(chat);
    setHidden(true);
    clock.every(log('list'), 20_000);
    expect(vi.getTimerCount()).toBe(1); // the alerts
    setHidden(false);
    expect(vi.getTimerCount()).toBe(1);
  });

  it('slows every poll to a safety net and puts them back on their own periods at once', () => {
    const clock = createPollClock(BEAT);
    clock.every(log('chat'), 5_000);
    clock.every(log('status'), 15_000);
    clock.every(log('badge'), 120_000);
    vi.advanceTimersByTime(7_000);
    clock.slowTo(60_000); // the stream is healthy
    vi.advanceTimersByTime(125_000); // to 132 s
    clock.every(log('list'), 20_000); // a poll started meanwhile keeps the safety net too
    clock.slowTo(null); // the stream dropped
    vi.advanceTimersByTime(23_000); // to 155 s
    expect(runs).toEqual([
      ['chat', 5],
      ['status', 60],
      ['chat', 65],
      ['status', 120],
      ['badge', 120],
      ['chat', 125],
      // Back at once: what is overdue goes on the next beat, then every period.
      ['chat', 135],
      ['status', 135],
      ['chat', 140],
      ['chat', 145],
      ['chat', 150],
      ['status', 150],
      ['list', 150],
      ['chat', 155],
    ]);
  });

  it.each([
    [5_000, true],
    [30_000, true],
    [250, false],
    [8_000, false],
    [0, false],
  ])('takes a period of %i ms on the beat: %s', (every, fits) => {
    expect(createPollClock(BEAT).fits(every)).toBe(fits);
  });
});
