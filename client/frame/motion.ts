import { useState, useSyncExternalStore } from 'react';

// Whether repeating motion may run. It stops while the window is hidden or not focused (nobody
// is looking, or the user works in another window) and when the desktop asks for reduced motion.
// The root element carries MOTION_PAUSED_CLASS while the window is hidden or not focused, which
// stops the shared animation classes of the style sheet (.z-pulse, .z-beat, .z-spin, .z-shimmer);
// views that start motion on events ask useMotionAllowed or useBeat.

export const MOTION_PAUSED_CLASS = 'zarnu-motion-paused';
const REDUCED_MOTION = '(prefers-reduced-motion: reduce)';

let allowed = true;
const listeners = new Set<() => void>();

function setAllowed(next: boolean): void {
  if (next === allowed) return;
  allowed = next;
  for (const listener of listeners) listener();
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

export type Beat = 'even' | 'odd';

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
