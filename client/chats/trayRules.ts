// Rules of the dropped items tray: size texts, kind icons and links or notes.

export function sizeText(size: number | null | undefined): string {
  if (size === null || size === undefined || !Number.isFinite(size)) return '';
  if (size < 1024) return `${size} B`;
  if (size < 1024 * 1024) return `${(size / 1024).toFixed(1)} KB`;
  return `${(size / (1024 * 1024)).toFixed(1)} MB`;
}

const GB = 1024 * 1024 * 1024;

/** Sizes in an upload's progress: the tray's size text, with gigabytes for the largest files. */
export function progressSizeText(size: number): string {
  return size >= GB ? `${(size / GB).toFixed(1)} GB` : sizeText(size);
}

/** "12.0 MB of 2.0 GB", and the share sent as a whole percentage; null before the file starts. */
export function uploadProgressText(
  sent: number,
  total: number,
  locale: 'en' | 'zh',
): { text: string; percent: number } | null {
  if (!(total > 0)) return null;
  const done = Math.min(Math.max(sent, 0), total);
  const text =
    locale === 'zh'
      ? `${progressSizeText(done)} / ${progressSizeText(total)}`
      : `${progressSizeText(done)} of ${progressSizeText(total)}`;
  return { text, percent: Math.floor((done / total) * 100) };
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
