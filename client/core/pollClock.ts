// One beat for every poll of the page. Each request wakes the web view's three processes, and
// waking them costs more than the request: polls that each keep their own timer (the chat every
// 5 s, the status every 15 s, the chat list every 20 s, reminders every 30 s) wake them several
// times per beat. On one clock, a repeating timer whose period is a whole number of beats fires
// on the beat, so all requests due go out together.
//
// The beat starts with the first poll, which therefore fires exactly one period after it starts;
// a poll started while the beat runs fires first on the beat nearest to one period later, then
// once every period. With no poll left, the clock stops and keeps no timer.

export const POLL_BEAT_MS = 5_000;

/** A timer id of the clock; it coerces to a number, as timer ids may. */
export interface PollId {
  [Symbol.toPrimitive](): number;
}

interface Poll {
  run: () => void;
  every: number;
  due: number;
}

export interface PollClock {
  /** Runs `run` every `every` ms on the beat; `every` must be a whole number of beats. */
  every(run: () => void, every: number): PollId;
  stop(id: PollId | undefined): void;
  /** Whether a period can go on the beat. */
  fits(every: number): boolean;
  /** Whether an id came from this clock (it may have stopped since). */
  owns(id: unknown): id is PollId;
}

export function createPollClock(beatMs = POLL_BEAT_MS): PollClock {
  const polls = new Map<PollId, Poll>();
  const issued = new WeakSet<object>();
  let phase = 0;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let nextId = 0;

  const schedule = () => {
    if (timer !== undefined) clearTimeout(timer);
    timer = undefined;
    if (polls.size === 0) return;
    let next = Infinity;
    for (const poll of polls.values()) next = Math.min(next, poll.due);
    timer = setTimeout(beat, Math.max(0, next - Date.now()));
  };

  function beat() {
    timer = undefined;
    const now = Date.now();
    for (const [id, poll] of [...polls]) {
      // A poll may have stopped another one (or itself) in this beat.
      if (poll.due > now || !polls.has(id)) continue;
      // A late beat (a sleeping machine, a throttled page) runs each poll once, as timers do.
      while (poll.due <= now) poll.due += poll.every;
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

  return {
    fits: (every) => every >= beatMs && every % beatMs === 0,
    owns: (id): id is PollId => typeof id === 'object' && id !== null && issued.has(id),
    every(run, every) {
      const now = Date.now();
      if (polls.size === 0) phase = now;
      const beats = Math.max(1, Math.round((now + every - phase) / beatMs));
      let due = phase + beats * beatMs;
      while (due <= now) due += beatMs;
      const number = ++nextId;
      const id: PollId = { [Symbol.toPrimitive]: () => number };
      issued.add(id);
      polls.set(id, { run, every, due });
      schedule();
      return id;
    },
    stop(id) {
      if (id !== undefined && polls.delete(id)) schedule();
    },
  };
}

/** The page's clock. */
export const pollClock = createPollClock();
