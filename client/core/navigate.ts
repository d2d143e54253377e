// Moving between addresses. Routes live in the address fragment ("#/chats") so the client works
// from one entry document and a route change never reloads the page.
import { DEFAULT_PATH } from './addresses';

// "#/team?x=1" → "/team"; a missing or bare fragment stays "/" so the caller can
// redirect it without a history entry.
export function pathFromHash(hash: string): string {
  let path = hash.startsWith('#') ? hash.slice(1) : hash;
  const query = path.indexOf('?');
  if (query >= 0) path = path.slice(0, query);
  if (!path.startsWith('/')) path = `/${path}`;
  if (path.length > 1) path = path.replace(/\/+$/, '');
  return path || '/';
}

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

type Listener = (path: string, lowPriority: boolean) => void;
const listeners = new Set<Listener>();

/** Hears every `navigate`, before the browser reports the fragment change; returns the unsubscribe. */
export function onNavigate(listener: Listener): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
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
