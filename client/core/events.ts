// App-wide events travel as window events so that any view (or the root) can listen without
// importing the one that fires them.
import { StorageKeys, writeStored } from './storage';

export const AppEvents = {
  authChanged: 'zarnu-auth-changed',
  announce: 'zarnu:native-announce',
  focusChatSearch: 'zarnu:native-focus-chat-search',
  focusComposer: 'zarnu:native-focus-composer',
  composePrefill: 'zarnu:compose-prefill',
} as const;

export type AppEventName = (typeof AppEvents)[keyof typeof AppEvents];

export interface AppEventPayloads {
  'zarnu-auth-changed': undefined;
  'zarnu:native-announce': { message: string };
  'zarnu:native-focus-chat-search': undefined;
  'zarnu:native-focus-composer': undefined;
  'zarnu:compose-prefill': { text: string };
}

function eventTarget(): EventTarget | null {
  return typeof window !== 'undefined' && typeof window.dispatchEvent === 'function'
    ? window
    : null;
}

/** Broadcasts an app-wide event; the payload travels as the event's `detail`. */
export function fireAppEvent<K extends AppEventName>(name: K, payload?: AppEventPayloads[K]): void {
  const target = eventTarget();
  if (!target) return;
  target.dispatchEvent(new CustomEvent(name, { detail: payload }));
}

/** Listens to an app-wide event; returns the function that stops listening. */
export function onAppEvent<K extends AppEventName>(
  name: K,
  handler: (payload: AppEventPayloads[K]) => void,
): () => void {
  const target = eventTarget();
  if (!target) return () => undefined;
  const listener = (event: Event) => {
    handler((event as CustomEvent<AppEventPayloads[K]>).detail);
  };
  target.addEventListener(name, listener);
  return () => target.removeEventListener(name, listener);
}

/** Asks the announcer region to read a short status aloud. */
export function announce(message: string): void {
  fireAppEvent(AppEvents.announce, { message });
}

/** Hands text to the composer: the key covers a composer that is not on screen yet. */
export function requestComposePrefill(text: string): void {
  writeStored(StorageKeys.composePrefill, text);
  fireAppEvent(AppEvents.composePrefill, { text });
}
