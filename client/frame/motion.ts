import { useEffect, useState, useSyncExternalStore } from 'react';

// Repeating motion, and when it may run. The shared animation classes of assets/styles.css
// (.z-pulse, .z-spin, .z-beat, .z-shimmer) run a few seconds and stop; nothing on the page
// animates without end. What must keep moving is started again from here:
// - usePulse / <Pulse>: a pulse clock restarts every mounted pulse and spinner once per run
//   (PULSE_PERIOD_MS), and only while the window is shown, focused and motion is not reduced;
//   with nothing pulsing, no timer runs at all.
// - useBeat: a single beat for an event, such as an answer of the health check.
// The root element carries MOTION_PAUSED_CLASS while the window is hidden or not focused, which
// stops every shared class at once; `prefers-reduced-motion: reduce` turns them off in the
// style sheet.

export const MOTION_PAUSED_CLASS = 'zarnu-motion-paused';
const REDUCED_MOTION = '(prefers-reduced-motion: reduce)';

export type Beat = 'even' | 'odd';

let allowed = true;
const listeners = new Set<() => void>();

function notify(): void {
  for (const listener of listeners) listener();
}

function setAllowed(next: boolean): void {
  if (next === allowed) return;
  allowed = next;
  syncPulseClock();
  notify();
}

/** One run of the shared repeating classes; each runs a little longer than this. */
export const PULSE_PERIOD_MS = 6_000;

let pulseBeat: Beat = 'even';
let pulsing = 0;
let pulseClock: number | undefined;

function syncPulseClock(): void {
  const run = pulsing > 0 && allowed;
  if (run && pulseClock === undefined) {
    pulseClock = window.setInterval(() => {
      pulseBeat = pulseBeat === 'even' ? 'odd' : 'even';
      notify();
    }, PULSE_PERIOD_MS);
  } else if (!run && pulseClock !== undefined) {
    window.clearInterval(pulseClock);
    pulseClock = undefined;
  }
}

/** Keeps the root's pause class and the motion state current; returns the function that stops. */
export function trackMotion(
  root: HTMLElement = document.documentElement,
  win: Window = window,
): () => void {
  const doc = root.ownerDocument;
  const reduced = typeof win.matchMedia === 'function' ? win.matchMedia(REDUCED_MOTION) : null;
  let focused = doc.hasFocus();
  const update = () => {
    const paused = doc.visibilityState === 'hidden' || !focused;
    root.classList.toggle(MOTION_PAUSED_CLASS, paused);
    setAllowed(!paused && !reduced?.matches);
  };
  const onFocus = () => {
    focused = true;
    update();
  };
  const onBlur = () => {
    focused = false;
    update();
  };
  update();
  doc.addEventListener('visibilitychange', update);
  win.addEventListener('focus', onFocus);
  win.addEventListener('blur', onBlur);
  reduced?.addEventListener('change', update);
  return () => {
    doc.removeEventListener('visibilitychange', update);
    win.removeEventListener('focus', onFocus);
    win.removeEventListener('blur', onBlur);
    reduced?.removeEventListener('change', update);
    root.classList.remove(MOTION_PAUSED_CLASS);
    setAllowed(true);
  };
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function useMotionAllowed(): boolean {
  return useSyncExternalStore(
    subscribe,
    () => allowed,
    () => allowed,
  );
}

/**
 * The `data-beat` value for an element with the .z-pulse or .z-spin class: while `active`, the
 * pulse clock flips it once per run, which starts the element's animation again.
 */
export function usePulse(active = true): Beat {
  useEffect(() => {
    if (!active) return;
    pulsing += 1;
    syncPulseClock();
    return () => {
      pulsing -= 1;
      syncPulseClock();
    };
  }, [active]);
  return useSyncExternalStore(
    subscribe,
    () => pulseBeat,
    () => pulseBeat,
  );
}

/**
 * The `data-beat` value for an element with the .z-beat class: it flips each time `event`
 * changes while `on` holds and motion is allowed, which starts the beat again. Events that come
 * while motion is paused change nothing on screen.
 */
export function useBeat(event: unknown, on: boolean): Beat {
  const motion = useMotionAllowed();
  const [beat, setBeat] = useState<{ event: unknown; value: Beat }>({ event, value: 'even' });
  if (beat.event !== event) {
    const flipped: Beat = beat.value === 'even' ? 'odd' : 'even';
    setBeat({ event, value: on && motion ? flipped : beat.value });
  }
  return beat.value;
}
