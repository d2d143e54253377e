import { Suspense } from 'react';
import { localText, signOut, useAppStore, type Locale, type Theme } from '../core';
import { SegmentedChoice, SettingRow, SettingSection, useToast } from '../ui';
import { useRegistry } from './registry';
import './SettingsDrawer.css';

// The settings drawer: its sections in order (the frame's appearance and backend, and those the
// features add), then signing out.
export function SettingsDrawerBody() {
  const { settings } = useRegistry();
  const locale = useAppStore((s) => s.locale);
  const toast = useToast();
  const t = (en: string, zh: string) => localText(en, zh, locale);

  return (
    <div className="z-settings" data-testid="native-settings-drawer">
      {settings.map(({ id, caption, view: Section }) => (
        <SettingSection key={id} caption={localText(caption.en, caption.zh, locale)}>
          <Suspense fallback={null}>
            <Section />
          </Suspense>
        </SettingSection>
      ))}

      <button
        type="button"
        className="z-button z-button--danger z-button--block z-settings__signout"
        onClick={() => {
          void signOut();
          toast.info(t('Signed out', '已退出'));
        }}
        data-testid="native-settings-sign-out"
      >
        {t('Sign out', '退出登录')}
      </button>
    </div>
  );
}

export function AppearanceSettings() {
  const locale = useAppStore((s) => s.locale);
  const theme = useAppStore((s) => s.theme);
  const setTheme = useAppStore((s) => s.setTheme);
  const setLocale = useAppStore((s) => s.setLocale);
  const t = (en: string, zh: string) => localText(en, zh, locale);
  return (
    <>
      <SettingRow label={t('Theme', '主题')} labelId="z-settings-theme-label">
        <SegmentedChoice<Theme>
          value={theme}
          onChange={setTheme}
          labelledBy="z-settings-theme-label"
          testId="native-settings-theme"
          options={[
            { value: 'light', label: t('Light', '浅色') },
            { value: 'dark', label: t('Dark', '深色') },
          ]}
        />
      </SettingRow>
      <SettingRow label={t('Language', '语言')} labelId="z-settings-locale-label">
        <SegmentedChoice<Locale>
          value={locale}
          onChange={setLocale}
          labelledBy="z-settings-locale-label"
          testId="native-settings-locale"
          options={[
            { value: 'en', label: 'English' },
            { value: 'zh', label: '中文' },
          ]}
        />
      </SettingRow>
    </>
  );
}

export function BackendSettings() {
  const locale = useAppStore((s) => s.locale);
  const backendUrl = useAppStore((s) => s.backendUrl);
  const setBackendUrl = useAppStore((s) => s.setBackendUrl);
  const t = (en: string, zh: string) => localText(en, zh, locale);
  return (
    <>
      <label className="sr-only" htmlFor="z-settings-backend-url">
        {t('Backend address', '后端地址')}
      </label>
      <input
        id="z-settings-backend-url"
        className="z-input z-input--mono"
        type="url"
        autoCapitalize="none"
        autoComplete="off"
        spellCheck={false}
        value={backendUrl}
        onChange={(e) => setBackendUrl(e.target.value)}
        aria-describedby="z-settings-backend-hint"
        data-testid="native-settings-backend-url"
      />
      <p className="z-settings__hint" id="z-settings-backend-hint">
        {t('Change with care — affects all data', '改这里影响所有数据')}
      </p>
    </>
  );
}
