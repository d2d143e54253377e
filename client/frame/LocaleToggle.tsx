import { useAppStore } from '../core';

export function LocaleToggle() {
  const locale = useAppStore((s) => s.locale);
  const setLocale = useAppStore((s) => s.setLocale);
  const english = locale === 'en';
  return (
    <button
      type="button"
      className="z-titlebar__button z-titlebar__button--text"
      aria-label={english ? 'Switch to Chinese' : '切换到英文'}
      // The tooltip speaks the language the button switches to.
      title={english ? '切换中文' : 'Switch to English'}
      onClick={() => setLocale(english ? 'zh' : 'en')}
      data-testid="native-titlebar-locale"
      data-locale={locale}
      // The glyph is drawn from this attribute: it acts as an icon, the label says what it does.
      data-glyph={english ? 'EN' : '中'}
    />
  );
}
