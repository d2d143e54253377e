import { useEffect, useRef, type TouchEvent } from 'react';

export const HOLD_MS = 600;
/** A finger that drifts further than this is scrolling, not holding. */
const SLOP_PX = 10;

/**
 * Holding a touch for 600 ms calls `onHold` with the touch point; lifting or moving the finger
 * earlier cancels. `holding()` tells whether a touch is down, so a context-menu event that the
 * browser raises for the same hold can be ignored.
 */
export function useLongPress(onHold: (x: number, y: number) => void) {
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const start = useRef<{ x: number; y: number } | null>(null);
  const fired = useRef(false);

  const cancel = () => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
    start.current = null;
  };
  useEffect(() => cancel, []);

  return {
    holding: () => start.current !== null || fired.current,
    handlers: {
      onTouchStart(e: TouchEvent) {
        cancel();
        fired.current = false;
        if (e.touches.length !== 1) return;
        const { clientX: x, clientY: y } = e.touches[0];
        start.current = { x, y };
        timer.current = setTimeout(() => {
          timer.current = null;
          fired.current = true;
          onHold(x, y);
        }, HOLD_MS);
      },
      onTouchMove(e: TouchEvent) {
        const from = start.current;
        const touch = e.touches[0];
        if (!from || !touch) return;
        if (Math.hypot(touch.clientX - from.x, touch.clientY - from.y) > SLOP_PX) cancel();
      },
      onTouchEnd(e: TouchEvent) {
        // After a hold, the lifted finger must not also click whatever the sheet put under it.
        if (fired.current && e.cancelable) e.preventDefault();
        cancel();
        fired.current = false;
      },
      onTouchCancel() {
        cancel();
        fired.current = false;
      },
    },
  };
}
