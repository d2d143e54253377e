import { useCallback, useState, type SetStateAction } from 'react';

/**
 * Editor state that starts again from `initial()` whenever `resetKey` changes (a new save arrived,
 * another AI is shown); in between, it holds what the user typed.
 */
export function useResettableState<T>(initial: () => T, resetKey: string) {
  const [held, setHeld] = useState(() => ({ key: resetKey, value: initial() }));
  let current = held;
  if (held.key !== resetKey) {
    current = { key: resetKey, value: initial() };
    setHeld(current);
  }
  const set = useCallback((update: SetStateAction<T>) => {
    setHeld((h) => ({
      key: h.key,
      value: typeof update === 'function' ? (update as (previous: T) => T)(h.value) : update,
    }));
  }, []);
  return [current.value, set] as const;
}
