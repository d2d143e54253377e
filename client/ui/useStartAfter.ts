import { useEffect, useState } from 'react';

/** False until `delayMs` after the view appeared (again on every visit), then true. */
export function useStartAfter(delayMs: number): boolean {
  const [started, setStarted] = useState(false);
  useEffect(() => {
    const timer = window.setTimeout(() => setStarted(true), delayMs);
    return () => window.clearTimeout(timer);
  }, [delayMs]);
  return started;
}
