import { localText, useAppStore } from '../core';
import { ScreenPlaceholder } from './ScreenPlaceholder';
import './MePlaceholder.css';

// Until the full "Me" page lands, its route still leads to the drawers opened from it.
export function MePlaceholder() {
  const locale = useAppStore((s) => s.locale);
  const setOpenDrawer = useAppStore((s) => s.setOpenDrawer);
  const t = (en: string, zh: string) => localText(en, zh, locale);
  const rows = [
    {
      id: 'native-me-open-templates',
      icon: '⊟',
      label: t('Templates', '模板'),
      drawer: 'templates',
    },
    {
      id: 'native-me-open-connectors',
      icon: '⌁',
      label: t('Connected tools', '外部工具'),
      drawer: 'connectors',
    },
    {
      id: 'native-me-open-schedules',
      icon: '⏱',
      label: t('Scheduled tasks', '定时交办'),
      drawer: 'schedules',
    },
    { id: 'native-me-open-memory', icon: '🧠', label: t('Memory', '记忆'), drawer: 'memory' },
    {
      id: 'native-me-open-artifacts',
      icon: '📂',
      label: t('Outputs', '成果'),
      drawer: 'artifacts',
    },
    {
      id: 'native-me-open-notifications',
      icon: '🔔',
      label: t('Notifications', '通知'),
      drawer: 'notifications',
    },
    {
      id: 'native-me-open-settings',
      icon: '⚙',
      label: t('Settings & language', '设置与语言'),
      drawer: 'settings',
    },
  ];
  return (
    <div className="z-me-stub">
      <div className="z-me-stub__rows">
        {rows.map((row) => (
          <button
            key={row.id}
            type="button"
            className="z-me-stub__row"
            title={row.label}
            onClick={() => setOpenDrawer(row.drawer)}
            data-testid={row.id}
          >
            <span className="z-me-stub__icon" aria-hidden="true">
              {row.icon}
            </span>
            <span className="z-me-stub__label">{row.label}</span>
            <span aria-hidden="true">›</span>
          </button>
        ))}
      </div>
      <ScreenPlaceholder title={t('Me', '我的')} />
    </div>
  );
}
