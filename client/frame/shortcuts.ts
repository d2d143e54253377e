// Window-wide keyboard shortcuts, decided from the key alone so the rule can be
// checked without a DOM.

export type ShortcutAction =
  | { kind: 'escape' }
  | { kind: 'tab'; position: 1 | 2 | 3 | 4 }
  | { kind: 'search' }
  | { kind: 'composer' };

export interface ShortcutKey {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  /** True while an input method is composing text (Chinese input, for one). */
  isComposing?: boolean;
}

export function shortcutFor(event: ShortcutKey): ShortcutAction | null {
  // Keys pressed while composing belong to the input method (Escape cancels the candidate list).
  if (event.isComposing) return null;
  if (event.key === 'Escape') return { kind: 'escape' };
  if (!(event.ctrlKey || event.metaKey) || event.altKey) return null;
  const key = event.key.toLowerCase();
  switch (key) {
    case '1':
    case '2':
    case '3':
    case '4':
      return { kind: 'tab', position: Number(key) as 1 | 2 | 3 | 4 };
    case 'k':
      return { kind: 'search' };
    case 'l':
    case 'n':
      return { kind: 'composer' };
    default:
      return null;
  }
}

// Tab and the arrow keys switch the keyboard navigation mode on.
export function isKeyboardNavKey(key: string): boolean {
  return (
    key === 'Tab' ||
    key === 'ArrowUp' ||
    key === 'ArrowDown' ||
    key === 'ArrowLeft' ||
    key === 'ArrowRight'
  );
}

export const FOCUS_EVENT_DELAY_MS = 80;
