export type Locale = 'en' | 'zh';

const HAN = /[\u4E00-\u9FFF]/;
const SEPARATOR = ' \u00B7 ';

/** True when the text holds at least one CJK unified ideograph. */
export function isChineseText(text: string): boolean {
  return HAN.test(text);
}

/**
 * Picks the locale's half of a server text written as "English · 中文". Texts that are not
 * cleanly split into the two languages come back unchanged.
 */
export function bilingualText(text: string | null | undefined, locale: Locale | string): string {
  if (!text) return '';
  const pieces = text
    .split(SEPARATOR)
    .map((p) => p.trim())
    .filter((p) => p !== '');
  if (pieces.length < 2) return text;
  const chinese = pieces.filter((p) => isChineseText(p));
  const other = pieces.filter((p) => !isChineseText(p));
  if (chinese.length === 0 || other.length === 0) return text;
  return locale === 'zh' ? chinese.join('\uFF0C') : other.join(SEPARATOR);
}
