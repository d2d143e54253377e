import { useAppStore } from './store';
import type { Locale } from './bilingual';

export { bilingualText, isChineseText } from './bilingual';
export type { Locale } from './bilingual';

/**
 * The English or Chinese text of a pair, by the store's locale at the moment of the call. Views
 * also select `locale` from the store so that a change of locale redraws them.
 */
export function localText(en: string, zh: string, locale?: Locale): string {
  const current = locale ?? useAppStore.getState().locale;
  return current === 'zh' ? zh : en;
}
