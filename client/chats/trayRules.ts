// Rules of the dropped items tray: size texts, kind icons and links or notes.

export function sizeText(size: number | null | undefined): string {
  if (size === null || size === undefined || !Number.isFinite(size)) return '';
  if (size < 1024) return `${size} B`;
  if (size < 1024 * 1024) return `${(size / 1024).toFixed(1)} KB`;
  return `${(size / (1024 * 1024)).toFixed(1)} MB`;
}

const kindIcons: Record<string, string> = {
  file: '📄',
  image: '🖼',
  url: '🔗',
  text: '✎',
  voice: '🎙',
  screenshot: '📸',
};

export function kindIcon(kind: string): string {
  return kindIcons[kind] ?? '·';
}

export type LinkOrNote = { kind: 'url'; name: string } | { kind: 'text'; name: string };

/**
 * A text beginning with http:// or https:// is a link named by its host; anything else is a note named by its
 * first 80 characters. A link whose host cannot be read is kept as a note rather than refused, so nothing is lost.
 */
export function classifyLinkOrNote(raw: string): LinkOrNote | null {
  const text = raw.trim();
  if (!text) return null;
  if (/^https?:\/\//iu.test(text)) {
    try {
      const host = new URL(text).hostname;
      if (host) return { kind: 'url', name: host };
    } catch {
      // falls through to a note
    }
  }
  return { kind: 'text', name: Array.from(text).slice(0, 80).join('') };
}

export function itemKindForMime(mime: string | null | undefined): 'image' | 'file' {
  return mime && mime.startsWith('image/') ? 'image' : 'file';
}

export function pluralCount(n: number, one: string, many: string): string {
  return (n === 1 ? one : many).replace('{n}', String(n));
}
