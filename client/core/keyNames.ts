// How shortcut texts name the modifier key: "⌘" where the keyboard has a Command key (macOS,
// and iPadOS with a keyboard), "Ctrl" everywhere else. Only the text follows the system; the
// keys themselves (Meta or Control) work everywhere.

export type KeyPlatform = 'apple' | 'other';

/**
 * The platform as far as key names go, from `navigator.platform` (empty when the browser hides
 * it) and the user-agent text. An iPad that asks for desktop pages says "MacIntel" too.
 */
export function keyPlatformOf(platform: string, userAgent: string): KeyPlatform {
  if (/^(Mac|iPhone|iPad|iPod)/i.test(platform)) return 'apple';
  if (platform.trim() !== '') return 'other';
  return /Macintosh|Mac OS X|iPhone|iPad|iPod/.test(userAgent) ? 'apple' : 'other';
}

export function modifierKeyName(platform: KeyPlatform): string {
  return platform === 'apple' ? '⌘' : 'Ctrl';
}

/** "Ctrl+Enter" or "⌘+Enter". */
export function shortcutText(key: string, platform: KeyPlatform = currentKeyPlatform()): string {
  return `${modifierKeyName(platform)}+${key}`;
}

let current: KeyPlatform | null = null;

/** The platform this page runs on, decided once. */
export function currentKeyPlatform(): KeyPlatform {
  if (current === null) {
    const nav = typeof navigator !== 'undefined' ? navigator : undefined;
    current = keyPlatformOf(nav?.platform ?? '', nav?.userAgent ?? '');
  }
  return current;
}
