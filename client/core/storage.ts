// Persistent key-value settings. The web view's localStorage when there is one; a private map
// otherwise (tests under node, storage disabled by the browser) so callers never have to care.

const memory = new Map<string, string>();

function backing(): Storage | null {
  try {
    const ls = (globalThis as { localStorage?: Storage }).localStorage;
    return ls ?? null;
  } catch {
    // Accessing localStorage throws when the browser forbids storage for this origin.
    return null;
  }
}

export function readStored(key: string): string | null {
  const ls = backing();
  if (ls) {
    try {
      return ls.getItem(key);
    } catch {
      return memory.get(key) ?? null;
    }
  }
  return memory.get(key) ?? null;
}

export function writeStored(key: string, value: string): void {
  const ls = backing();
  if (ls) {
    try {
      ls.setItem(key, value);
      return;
    } catch {
      // Quota or privacy mode: keep the value for this page load at least.
    }
  }
  memory.set(key, value);
}

export function removeStored(key: string): void {
  const ls = backing();
  if (ls) {
    try {
      ls.removeItem(key);
    } catch {
      // ignore: nothing more can be done
    }
  }
  memory.delete(key);
}

export const StorageKeys = {
  backendUrl: 'zarnu.backendUrl',
  theme: 'zarnu.theme',
  locale: 'zarnu.locale',
  authToken: 'zarnu_auth_token',
  csrfToken: 'zarnu_csrf_token',
  clientMode: 'zarnu.clientMode',
  webImUrl: 'zarnu.webImUrl',
  webUrl: 'zarnu.webUrl',
  composePrefill: 'zarnu.compose.prefill',
  notificationsEnabled: 'zarnu.notifications.enabled',
  mutedChats: 'zarnu.notifications.muted',
} as const;
