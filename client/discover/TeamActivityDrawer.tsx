import { bilingualText, localText, useAppStore } from '../core';
import { StatTile } from '../ui';
import { useTeamActivity } from './queries';
import '../ui/styles/WorkspaceScreens.css';

/** The drawer's subtitle: the newest task's title, else what the drawer is for. */
export function TeamActivitySubtitle() {
  const url = useAppStore((s) => s.backendUrl);
  const locale = useAppStore((s) => s.locale);
  const { data } = useTeamActivity(url);
  return data?.bossPulse
    ? bilingualText(data.bossPulse, locale)
    : localText('What your AI team is sensing', 'AI 团队在感知什么', locale);
}

export function TeamActivityDrawer() {
  const url = useAppStore((s) => s.backendUrl);
  const locale = useAppStore((s) => s.locale);
  const t = (en: string, zh: string) => localText(en, zh, locale);
  const { data } = useTeamActivity(url);
  return (
    <div className="zw-drawer" data-testid="native-neural-drawer">
      <div className="zw-stats">
        <StatTile
          caption={t('Today', '今日')}
          value={data?.signalsToday ?? 0}
          testId="neural-today"
        />
        <StatTile
          caption={t('Unread', '未读')}
          value={data?.unreadSignals ?? 0}
          tone="brand"
          testId="neural-unread"
        />
        <StatTile
          caption={t('Pinned', '收藏')}
          value={data?.pulseMemoryCount ?? 0}
          testId="neural-pinned"
        />
      </div>
      <p className="zw-muted zw-drawer__note">
        {t(
          'Signals are how your AI team flags things across chats. Pinned items shape every reply.',
          '"动态" 是 AI 跨聊天的提示。"收藏" 影响每条回复。',
        )}
      </p>
    </div>
  );
}
