import type { ReactNode } from 'react';
import { usePulseFrames, useSpinRuns } from './motion';

interface PulseProps {
  className?: string;
  /** The shared class that moves it: a pulse (default) or a spinner's turn. */
  motion?: 'pulse' | 'spin';
  children?: ReactNode;
}

/**
 * Something at work or a short wait: a span that pulses (or turns) with the shared classes of
 * the style sheet for as long as it is shown and the window is looked at (see motion.ts).
 * Children pulse with it.
 */
export function Pulse({ className, motion = 'pulse', children }: PulseProps) {
  usePulseFrames(motion === 'pulse');
  const beat = useSpinRuns(motion === 'spin');
  const shared = `z-${motion}`;
  return (
    <span
      className={className ? `${className} ${shared}` : shared}
      data-beat={motion === 'spin' ? beat : undefined}
      aria-hidden={children ? undefined : true}
    >
      {children}
    </span>
  );
}
