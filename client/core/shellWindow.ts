// The user's language, told to the desktop shell: it picks the composer's spelling dictionaries
// and words its own notes by it. Outside the shell this does nothing.
import './bridgeGlobal';
import type { Locale } from './bilingual';
import { desktopBridge } from './nativeBridge';

/** Tells the shell the user's language; resolves with the spelling dictionaries it chose. */
export async function tellShellLocale(locale: Locale): Promise<string[]> {
  const bridge = desktopBridge();
  if (typeof bridge?.setLocale !== 'function') return [];
  try {
    const answer = (await bridge.setLocale(locale)) as { spellChecking?: unknown } | null;
    const list = answer?.spellChecking;
    return Array.isArray(list) ? list.filter((d): d is string => typeof d === 'string') : [];
  } catch {
    return [];
  }
}
