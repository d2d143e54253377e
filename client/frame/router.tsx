import {
  createContext,
  startTransition,
  useContext,
  useEffect,
  useState,
  type ReactNode,
} from 'react';
import { DEFAULT_PATH, pathFromHash } from './routes';

type Listener = (path: string, lowPriority: boolean) => void;
const listeners = new Set<Listener>();

export function currentRoutePath(): string {
  return pathFromHash(window.location.hash);
}

// The bare "/" (or no fragment at all) becomes "/chats" in place, so going back
// in history never lands on the bare address again.
export function redirectBareRoute(): void {
  if (currentRoutePath() === '/') {
    window.history.replaceState(window.history.state, '', `#${DEFAULT_PATH}`);
  }
}

export interface NavigateOptions {
  replace?: boolean;
  /** Render the new route as a transition so the current screen stays responsive. */
  lowPriority?: boolean;
}

export function navigate(path: string, options: NavigateOptions = {}): void {
  const target = pathFromHash(path) === '/' ? DEFAULT_PATH : pathFromHash(path);
  if (options.replace) {
    window.history.replaceState(window.history.state, '', `#${target}`);
  } else if (currentRoutePath() !== target) {
    window.location.hash = target;
  }
  for (const listener of listeners) listener(target, options.lowPriority === true);
}

const RouteContext = createContext<string>(DEFAULT_PATH);

export function RouterProvider({ children }: { children: ReactNode }) {
  const [path, setPath] = useState(() => {
    redirectBareRoute();
    return currentRoutePath();
  });

  useEffect(() => {
    const apply: Listener = (next, lowPriority) => {
      if (lowPriority) startTransition(() => setPath(next));
      else setPath(next);
    };
    const onHashChange = () => {
      redirectBareRoute();
      const next = currentRoutePath();
      // A navigation we started already handed this path over (maybe as a transition).
      setPath((previous) => (previous === next ? previous : next));
    };
    listeners.add(apply);
    window.addEventListener('hashchange', onHashChange);
    onHashChange();
    return () => {
      listeners.delete(apply);
      window.removeEventListener('hashchange', onHashChange);
    };
  }, []);

  return <RouteContext.Provider value={path}>{children}</RouteContext.Provider>;
}

export function useRoutePath(): string {
  return useContext(RouteContext);
}
