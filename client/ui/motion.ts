import { useEffect, useState, useSyncExternalStore } from 'react';

// Repeating motion, and when it may run. Nothing on the page animates without end, and what must
// keep moving changes its picture only a few times a second at most: a CSS animation, even a
// stepped one, makes WebKit work every display frame for as long as it runs, so the motions that
// last are driven from here by timers, one change of picture per timer.
// - Pulses (<Pulse>, .z-pulse): something at work. While any is shown and the window is looked
//   at, one timer flips PULSE_DIM_CLASS on the root every PULSE_FRAME_MS, which dims every pulse
//   at once; with nothing pulsing, no timer runs at all.
// - Spinners (<Pulse motion="spin">, .z-spin) and shimmers (.z-shimmer): short waits, as short
//   CSS runs of the style sheet; the spin clock starts a spinner's run again once per
//   SPIN_RUN_MS while it is shown.
// - useBeat: a ring around the status dot for BEAT_MS after each answer of the health check.
// Motion stops while the window is hidden or not focused (the root then carries
// MOTION_PAUSED_CLASS, which also stops the CSS runs) and under `prefers-reduced-motion: reduce`.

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
  syncClocks();
  notify();
}

/** How long each of a pulse's two pictures (bright, dim) lasts. */
export const PULSE_FRAME_MS = 800;
export const PULSE_DIM_CLASS = 'zarnu-pulse-dim';
/** One run of the spinner's CSS animation; it runs a little longer than this. */
export const SPIN_RUN_MS = 6_000;

let motionRoot: HTMLElement | null = null;
let pulsing = 0;
let pulseFrames: number | undefined;
let spinBeat: Beat = 'even';
let spinning = 0;
let spinClock: number | undefined;

function pulseRoot(): HTMLElement {
  return motionRoot ?? document.documentElement;
}

function syncClocks(): void {
  const pulse = pulsing > 0 && allowed;
  if (pulse && pulseFrames === undefined) {
    pulseFrames = window.setInterval(
      () => pulseRoot().classList.toggle(PULSE_DIM_CLASS),
      PULSE_FRAME_MS,
    );
  } else if (!pulse && pulseFrames !== undefined) {
    window.clearInterval(pulseFrames);
    pulseFrames = undefined;
    pulseRoot().classList.remove(PULSE_DIM_CLASS);
  }
  const spin = spinning > 0 && allowed;
  if (spin && spinClock === undefined) {
    spinClock = window.setInterval(() => {
      spinBeat = spinBeat === 'even' ? 'odd' : 'even';
      notify();
    }, SPIN_RUN_MS);
  } else if (!spin && spinClock !== undefined) {
    window.clearInterval(spinClock);
    spinClock = undefined;
  }
}

/** Keeps the root's pause class and the motion state current; returns the function that stops. */
export function trackMotion(
  root: HTMLElement = document.documentElement,
  win: Window = window,
): () => void {
  const doc = root.ownerDocument;
  motionRoot = root;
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
    if (motionRoot === root) motionRoot = null;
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

function countMover(kind: 'pulse' | 'spin', delta: 1 | -1): void {
  if (kind === 'pulse') pulsing += delta;
  else spinning += delta;
  syncClocks();
}

/** Counts a shown element that moves while `active`, so that its clock runs. */
function useMover(kind: 'pulse' | 'spin', active: boolean): void {
  useEffect(() => {
    if (!active) return;
    countMover(kind, 1);
    return () => countMover(kind, -1);
  }, [kind, active]);
}

/** Keeps the pulse frames going while `active` (a <Pulse> that pulses is shown). */
export function usePulseFrames(active = true): void {
  useMover('pulse', active);
}

/**
 * The `data-beat` value for an element with the .z-spin class: while `active`, the spin clock
 * flips it once per run, which starts the element's animation again.
 */
export function useSpinRuns(active = true): Beat {
  useMover('spin', active);
  return useSyncExternalStore(
    subscribe,
    () => spinBeat,
    () => spinBeat,
  );
}

/** How long the status dot's ring shows after an answer. */
export const BEAT_MS = 450;

/**
 * Whether an element with the .z-beat class shows its ring: for BEAT_MS each time `event`
 * changes while `on` holds and motion is allowed. Events that come while motion is paused change
 * nothing on screen.
 */
export function useBeat(event: unknown, on: boolean): boolean {
  const motion = useMotionAllowed();
  const [beat, setBeat] = useState<{ event: unknown; on: boolean }>({ event, on: false });
  if (beat.event !== event) setBeat({ event, on: on && motion });
  useEffect(() => {
    if (!beat.on) return;
    const timer = window.setTimeout(
      () => setBeat((now) => (now === beat ? { ...now, on: false } : now)),
      BEAT_MS,
    );
    return () => window.clearTimeout(timer);
  }, [beat]);
  return beat.on && on && motion;
}
