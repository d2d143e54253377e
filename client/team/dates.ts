import type { Locale } from '../core';

const tag = (locale: Locale | undefined) =>
  locale === undefined ? undefined : locale === 'zh' ? 'zh-CN' : 'en-US';

/** Date and time in the locale (the system's format when none is given); "" for a bad stamp. */
export function dateTimeText(iso: string | null | undefined, locale?: Locale): string {
  const t = iso ? Date.parse(iso) : NaN;
  return Number.isNaN(t) ? '' : new Date(t).toLocaleString(tag(locale));
}

export function dateText(iso: string | null | undefined, locale: Locale): string {
  const t = iso ? Date.parse(iso) : NaN;
  return Number.isNaN(t) ? '' : new Date(t).toLocaleDateString(tag(locale));
}
