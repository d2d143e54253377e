// When to reconnect a live stream, and when an open one counts as dropped. Pure: every step takes
// the time from the caller, and the random source comes with the options.
//
// A drop waits a random time between zero and a ceiling ("full jitter", so many clients dropped
// at once by a restarting server do not come back at once). The ceiling starts at the first delay
// (1 s, or the server's `retry` advice when that is longer) and doubles with each drop in a row,
// up to 30 s. A connection that stayed open for a healthy while starts the count again. An open
// stream that has heard nothing for 45 s (the server speaks at least every 15 s) is dropped.

export interface ReconnectOptions {
  /** The ceiling of the first delay. */
  readonly firstDelayMs: number;
  /** The highest ceiling. */
  readonly maxDelayMs: number;
  /** A connection open this long before it dropped counts as healthy: the back-off starts over. */
  readonly healthyAfterMs: number;
  /** An open stream silent this long counts as dropped. */
  readonly silenceLimitMs: number;
  /** A number in [0, 1). */
  readonly random: () => number;
}

export const DEFAULT_RECONNECT_OPTIONS: ReconnectOptions = {
  firstDelayMs: 1_000,
  maxDelayMs: 30_000,
  healthyAfterMs: 30_000,
  silenceLimitMs: 45_000,
  random: Math.random,
};

export type ReconnectPhase = 'idle' | 'connecting' | 'open' | 'waiting';

export interface ReconnectState {
  readonly phase: ReconnectPhase;
  /** Drops in a row since the last healthy connection. */
  readonly drops: number;
  /** When the stream opened (phase "open"). */
  readonly openedAt: number | null;
  /** When the open stream last said anything, an event or a comment. */
  readonly heardAt: number | null;
  /** When to connect again (phase "waiting"). */
  readonly retryAt: number | null;
  /** The server's `retry` advice, in milliseconds. */
  readonly advisedMs: number | null;
}

export const INITIAL_RECONNECT_STATE: ReconnectState = {
  phase: 'idle',
  drops: 0,
  openedAt: null,
  heardAt: null,
  retryAt: null,
  advisedMs: null,
};

export interface ReconnectPolicy {
  /** A connection attempt starts. */
  connecting(state: ReconnectState): ReconnectState;
  /** The stream answered and is open. */
  opened(state: ReconnectState, now: number): ReconnectState;
  /** The open stream said something (any bytes count). */
  heard(state: ReconnectState, now: number): ReconnectState;
  /** The server advised a reconnection time (`retry`). */
  advised(state: ReconnectState, ms: number): ReconnectState;
  /** The stream dropped, or the attempt failed: wait, then connect again at `retryAt`. */
  dropped(state: ReconnectState, now: number): ReconnectState;
  /** The stream is open but has been silent too long. */
  silent(state: ReconnectState, now: number): boolean;
  /** When something is due: the silence limit of an open stream, or the retry of a waiting one. */
  nextCheckAt(state: ReconnectState): number | null;
  /** The ceiling of the delay after `drops` drops in a row (before the jitter). */
  ceiling(state: ReconnectState, drops: number): number;
  /** Back to the start: signed out, or the address changed. */
  reset(): ReconnectState;
}

export function createReconnectPolicy(overrides: Partial<ReconnectOptions> = {}): ReconnectPolicy {
  const o: ReconnectOptions = { ...DEFAULT_RECONNECT_OPTIONS, ...overrides };

  const ceiling = (state: ReconnectState, drops: number): number => {
    const first = Math.min(o.maxDelayMs, Math.max(o.firstDelayMs, state.advisedMs ?? 0));
    return Math.min(o.maxDelayMs, first * 2 ** Math.min(drops, 30));
  };

  return {
    ceiling,
    connecting: (state) => ({ ...state, phase: 'connecting', retryAt: null }),
    opened: (state, now) => ({
      ...state,
      phase: 'open',
      openedAt: now,
      heardAt: now,
      retryAt: null,
    }),
    heard: (state, now) => (state.phase === 'open' ? { ...state, heardAt: now } : state),
    advised: (state, ms) => (Number.isFinite(ms) && ms >= 0 ? { ...state, advisedMs: ms } : state),
    dropped(state, now) {
      const healthy =
        state.phase === 'open' &&
        state.openedAt !== null &&
        now - state.openedAt >= o.healthyAfterMs;
      const drops = healthy ? 0 : state.drops;
      const random = Math.min(Math.max(o.random(), 0), 1);
      const delay = Math.floor(random * ceiling(state, drops));
      return {
        ...state,
        phase: 'waiting',
        drops: drops + 1,
        openedAt: null,
        heardAt: null,
        retryAt: now + delay,
      };
    },
    silent: (state, now) =>
      state.phase === 'open' && state.heardAt !== null && now - state.heardAt >= o.silenceLimitMs,
    nextCheckAt(state) {
      if (state.phase === 'open' && state.heardAt !== null) return state.heardAt + o.silenceLimitMs;
      if (state.phase === 'waiting') return state.retryAt;
      return null;
    },
    reset: () => INITIAL_RECONNECT_STATE,
  };
}
