import { useEffect, useState } from 'react';
import {
  autostartAvailable,
  errorText,
  localText,
  readAutostart,
  useAppStore,
  writeAutostart,
} from '../core';
import { SegmentedChoice, SettingRow, useToast } from '../ui';

type OnOff = 'on' | 'off';

function onOffOptions(t: (en: string, zh: string) => string) {
  return [
    { value: 'on' as const, label: t('On', '开') },
    { value: 'off' as const, label: t('Off', '关') },
  ];
}

/** Desktop notifications on or off, and (in the desktop app) starting Zarnu at log-in. */
export function NotificationSettings() {
  const locale = useAppStore((s) => s.locale);
  const enabled = useAppStore((s) => s.notificationsEnabled);
  const setEnabled = useAppStore((s) => s.setNotificationsEnabled);
  const t = (en: string, zh: string) => localText(en, zh, locale);
  return (
    <>
      <SettingRow label={t('Notifications', '通知')} labelId="z-settings-notifications-label">
        <SegmentedChoice<OnOff>
          value={enabled ? 'on' : 'off'}
          onChange={(v) => setEnabled(v === 'on')}
          labelledBy="z-settings-notifications-label"
          testId="native-settings-notifications"
          options={onOffOptions(t)}
        />
      </SettingRow>
      {autostartAvailable() && <AutostartSetting />}
    </>
  );
}

function AutostartSetting() {
  const locale = useAppStore((s) => s.locale);
  const toast = useToast();
  const t = (en: string, zh: string) => localText(en, zh, locale);
  // Unknown until the shell answers; the choice waits for it.
  const [enabled, setEnabled] = useState<boolean | null>(null);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    let live = true;
    readAutostart().then(
      (on) => live && setEnabled(on),
      () => live && setEnabled(false),
    );
    return () => {
      live = false;
    };
  }, []);

  const change = (value: OnOff) => {
    if (busy) return;
    setBusy(true);
    writeAutostart(value === 'on')
      .then(
        (on) => setEnabled(on),
        (error: unknown) =>
          toast.error(
            t(
              `Could not change starting at log-in: ${errorText(error)}`,
              `无法更改登录时启动:${errorText(error)}`,
            ),
          ),
      )
      .finally(() => setBusy(false));
  };

  return (
    <SettingRow
      label={t('Start Zarnu when I log in', '登录时启动 Zarnu')}
      labelId="z-settings-autostart-label"
    >
      {enabled !== null && (
        <SegmentedChoice<OnOff>
          value={enabled ? 'on' : 'off'}
          onChange={change}
          labelledBy="z-settings-autostart-label"
          testId="native-settings-autostart"
          options={onOffOptions(t)}
        />
      )}
    </SettingRow>
  );
}
