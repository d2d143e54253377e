import {
  createContext,
  startTransition,
  useContext,
  useEffect,
  useState,
  type ReactNode,
} from 'react';
import { currentRoutePath, DEFAULT_PATH, onNavigate, redirectBareRoute } from '../core';

const RouteContext = createContext<string>(DEFAULT_PATH);

export function RouterProvider({ children }: { children: ReactNode }) {
  const [path, setPath] = useState(() => {
    redirectBareRoute();
    return currentRoutePath();
  });

  useEffect(() => {
    const stop = onNavigate((next, lowPriority) => {
      if (lowPriority) startTransition(() => setPath(next));
      else setPath(next);
    });
    const onHashChange = () => {
      redirectBareRoute();
      const next = currentRoutePath();
      // A navigation we started already handed this path over (maybe as a transition).
      setPath((previous) => (previous === next ? previous : next));
    };
    window.addEventListener('hashchange', onHashChange);
    onHashChange();
    return () => {
      stop();
      window.removeEventListener('hashchange', onHashChange);
    };
  }, []);

  return <RouteContext.Provider value={path}>{children}</RouteContext.Provider>;
}

export function useRoutePath(): string {
  return useContext(RouteContext);
}
