import { describe, expect, it } from 'vitest';
import {
  createReconnectPolicy,
  INITIAL_RECONNECT_STATE,
  type ReconnectState,
} from './reconnectPolicy';

const S = 1_000;

// Drops in a row, each right after the attempt before failed, with the random source at `r`.
function delaysAfterDrops(count: number, r: number): number[] {
  const policy = createReconnectPolicy({ random: () => r });
  let state: ReconnectState = INITIAL_RECONNECT_STATE;
  let now = 0;
  const delays: number[] = [];
  for (let i = 0; i < count; i++) {
    state = policy.dropped(policy.connecting(state), now);
    delays.push((state.retryAt ?? 0) - now);
    now = state.retryAt ?? now;
  }
  return delays;
}

describe('reconnect policy', () => {
  it.each<[string, number, number[]]>([
    [
      'at the top of the jitter the delay doubles from 1 s up to 30 s',
      0.999999,
      [1, 2, 4, 8, 16, 30, 30, 30],
    ],
    ['halfway it is half the ceiling', 0.5, [0.5, 1, 2, 4, 8, 15, 15, 15]],
    ['at the bottom it reconnects at once', 0, [0, 0, 0, 0, 0, 0, 0, 0]],
  ])('%s', (_, r, seconds) => {
    expect(delaysAfterDrops(8, r).map((ms) => Math.round(ms / 100) / 10)).toEqual(seconds);
  });

  it('starts the back-off over after a healthy connection, not after a short one', () => {
    const policy = createReconnectPolicy({ random: () => 0.999999 });
    let state = INITIAL_RECONNECT_STATE;
    for (let i = 0; i < 4; i++) state = policy.dropped(state, 0);
    expect(policy.ceiling(state, state.drops)).toBe(16 * S);

    const short = policy.dropped(policy.opened(state, 100 * S), 110 * S);
    expect(short.retryAt! - 110 * S).toBeGreaterThanOrEqual(15.9 * S);

    const healthy = policy.dropped(policy.opened(state, 100 * S), 130 * S);
    expect(healthy.drops).toBe(1);
    expect(healthy.retryAt! - 130 * S).toBeLessThan(S);
  });

  it("takes the server's retry advice as the first ceiling, within the highest", () => {
    const policy = createReconnectPolicy({ random: () => 0.999999 });
    expect(policy.ceiling(policy.advised(INITIAL_RECONNECT_STATE, 5 * S), 0)).toBe(5 * S);
    expect(policy.ceiling(policy.advised(INITIAL_RECONNECT_STATE, 5 * S), 1)).toBe(10 * S);
    expect(policy.ceiling(policy.advised(INITIAL_RECONNECT_STATE, 90 * S), 0)).toBe(30 * S);
    expect(policy.ceiling(policy.advised(INITIAL_RECONNECT_STATE, 200), 0)).toBe(S);
    expect(policy.advised(INITIAL_RECONNECT_STATE, Number.NaN)).toBe(INITIAL_RECONNECT_STATE);
  });

  it.each<[string, number[], number, boolean]>([
    ['just opened', [], 44.999, false],
    ['silent for 45 s', [], 45, true],
    ['a heartbeat 15 s in keeps it alive', [15], 59.999, false],
    ['silent for 45 s after the last heartbeat', [15, 30], 75, true],
  ])('an open stream %s counts as dropped: %s', (_, heard, at, dropped) => {
    const policy = createReconnectPolicy();
    let state = policy.opened(policy.connecting(INITIAL_RECONNECT_STATE), 0);
    for (const t of heard) state = policy.heard(state, t * S);
    expect(policy.silent(state, at * S)).toBe(dropped);
  });

  it('says when the next check is due', () => {
    const policy = createReconnectPolicy({ random: () => 0.5 });
    const open = policy.heard(policy.opened(INITIAL_RECONNECT_STATE, 0), 10 * S);
    expect(policy.nextCheckAt(open)).toBe(55 * S);
    const waiting = policy.dropped(open, 20 * S);
    expect(policy.nextCheckAt(waiting)).toBe(20.5 * S);
    expect(policy.nextCheckAt(policy.connecting(waiting))).toBeNull();
    expect(policy.silent(waiting, 100 * S)).toBe(false);
    expect(policy.heard(waiting, 30 * S)).toBe(waiting);
    expect(policy.reset()).toEqual(INITIAL_RECONNECT_STATE);
  });
});
