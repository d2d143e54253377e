// One beat for every poll of the page. Each request wakes the web view's three processes, and
// waking them costs more than the request: polls that each keep their own timer (the chat every
// 5 s, the status every 15 s, the chat list every 20 s, reminders every 30 s) wake them several
// times per beat. On one clock, a repeating timer whose period is a whole number of beats fires
// on the beat, so all requests due go out together.
//
// The beat starts with the first poll, which therefore fires exactly one period after it starts;
// a poll started while the beat runs fires first on the beat nearest to one period later, then
// once every period. Most polls matter only while the page is shown: while it is hidden the
// clock does not wake for them, and once shown again they go on at their next beat (what they
// missed is not made up). With no poll to wake for, the clock keeps no timer.
//
// While a live stream keeps the page up to date the polls are only a safety net: `slowTo` sets
// the shortest period any poll may keep, and taking it away puts every poll back on its own
// period at once (a poll whose own period has passed since it last ran goes on the next beat).

export const POLL_BEAT_MS = 5_000;

/** A timer id of the clock; it coerces to a number, as timer ids may. */
export interface PollId {
  [Symbol.toPrimitive](): number;
}

export interface PollOptions {
  /** Runs while the page is hidden too (default: only while it is shown). */
  whileHidden?: boolean;
}

interface Poll {
  run: () => void;
  every: number;
  due: number;
  /** When it last ran, or started. */
  last: number;
  whileHidden: boolean;
}

/** Whether the page is hidden, and news of changes to that. */
export interface PageVisibility {
  hidden(): boolean;
  /** Calls `listener` on each change; returns the function that stops. */
  watch(listener: () => void): () => void;
}

const documentVisibility: PageVisibility = {
  hidden: () => typeof document !== 'undefined' && document.visibilityState === 'hidden',
  watch(listener) {
    if (typeof document === 'undefined') return () => {};
    document.addEventListener('visibilitychange', listener);
    return () => document.removeEventListener('visibilitychange', listener);
  },
};

export interface PollClock {
  /** Runs `run` every `every` ms on the beat; `every` must be a whole number of beats. */
  every(run: () => void, every: number, options?: PollOptions): PollId;
  stop(id: PollId | undefined): void;
  /** Whether a period can go on the beat. */
  fits(every: number): boolean;
  /** Whether an id came from this clock (it may have stopped since). */
  owns(id: unknown): id is PollId;
  /**
   * No poll runs more often than `floorMs` (rounded up to whole beats) until `slowTo(null)`,
   * which puts every poll back on its own period at once.
   */
  slowTo(floorMs: number | null): void;
}

export function createPollClock(
  beatMs = POLL_BEAT_MS,
  page: PageVisibility = documentVisibility,
): PollClock {
  const polls = new Map<PollId, Poll>();
  const issued = new WeakSet<object>();
  let phase = 0;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let unwatch: (() => void) | undefined;
  let nextId = 0;
  let floor = 0;

  const wakes = (poll: Poll) => poll.whileHidden || !page.hidden();
  const period = (poll: Poll) => Math.max(poll.every, floor);
  // The beat nearest to `target`, but never one that has passed.
  const beatNear = (target: number, now: number) => {
    let due = phase + Math.max(1, Math.round((target - phase) / beatMs)) * beatMs;
    while (due <= now) due += beatMs;
    return due;
  };

  const schedule = () => {
    if (timer !== undefined) clearTimeout(timer);
    timer = undefined;
    let next = Infinity;
    for (const poll of polls.values()) if (wakes(poll)) next = Math.min(next, poll.due);
    if (next !== Infinity) timer = setTimeout(beat, Math.max(0, next - Date.now()));
  };

  function beat() {
    timer = undefined;
    const now = Date.now();
    for (const [id, poll] of [...polls]) {
      // A poll may have stopped another one (or itself) in this beat.
      if (poll.due > now || !polls.has(id) || !wakes(poll)) continue;
      // A late beat (a sleeping machine, a throttled page) runs each poll once, as timers do.
      while (poll.due <= now) poll.due += period(poll);
      poll.last = now;
      try {
        poll.run();
      } catch (error) {
        // One failing poll must not hold back the others; the error still surfaces.
        queueMicrotask(() => {
          throw error;
        });
      }
    }
    schedule();
  }

  const onVisibility = () => {
    if (!page.hidden()) {
      const now = Date.now();
      for (const poll of polls.values()) {
        if (!poll.whileHidden) while (poll.due <= now) poll.due += period(poll);
      }
    }
    schedule();
  };

  return {
    fits: (every) => every >= beatMs && every % beatMs === 0,
    owns: (id): id is PollId => typeof id === 'object' && id !== null && issued.has(id),
    every(run, every, options = {}) {
      const now = Date.now();
      if (polls.size === 0) {
        phase = now;
        unwatch = page.watch(onVisibility);
      }
      const number = ++nextId;
      const id: PollId = { [Symbol.toPrimitive]: () => number };
      issued.add(id);
      const poll: Poll = {
        run,
        every,
        due: 0,
        last: now,
        whileHidden: options.whileHidden ?? false,
      };
      poll.due = beatNear(now + period(poll), now);
      polls.set(id, poll);
      schedule();
      return id;
    },
    slowTo(floorMs) {
      const next = floorMs === null ? 0 : Math.ceil(Math.max(0, floorMs) / beatMs) * beatMs;
      if (next === floor) return;
      floor = next;
      const now = Date.now();
      for (const poll of polls.values()) poll.due = beatNear(poll.last + period(poll), now);
      schedule();
    },
    stop(id) {
      if (id === undefined || !polls.delete(id)) return;
      if (polls.size === 0) {
        unwatch?.();
        unwatch = undefined;
      }
      schedule();
    },
  };
}

/** The page's clock. */
export const pollClock = createPollClock();
