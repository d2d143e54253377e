import { useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { cacheKeys, localText, navigate, paths, useAppStore } from '../core';
import { EntranceRow, useStartAfter } from '../ui';
import { meApi } from './api';
import {
  aiPeople,
  avatarLetter,
  connectorFigures,
  conversationsThisMonth,
  formatCount,
  groupRooms,
} from './meRules';
import { SignOutDialog } from './SignOutDialog';
import '../ui/styles/WorkspaceScreens.css';

/** The later reads wait this long after the page opens. */
const LATER_READS_DELAY_MS = 900;
const SECOND = 1000;

export function MePage() {
  const url = useAppStore((s) => s.backendUrl);
  const locale = useAppStore((s) => s.locale);
  const setOpenDrawer = useAppStore((s) => s.setOpenDrawer);
  const t = (en: string, zh: string) => localText(en, zh, locale);
  const later = useStartAfter(LATER_READS_DELAY_MS);
  const [dialogOpen, setDialogOpen] = useState(false);
  const [signingOut, setSigningOut] = useState(false);

  const bootstrap = useQuery({
    queryKey: cacheKeys.bootstrap(),
    queryFn: () => meApi.workspaceBootstrap(url),
  });
  const usage = useQuery({
    queryKey: cacheKeys.usage(),
    queryFn: () => meApi.usageSummary(url),
  });
  const home = useQuery({
    queryKey: cacheKeys.workspaceHome(url),
    queryFn: () => meApi.workspaceHome(url),
    staleTime: 20 * SECOND,
  });
  const members = useQuery({
    queryKey: cacheKeys.workspaceMembers(url),
    queryFn: () => meApi.workspaceMembers(url),
    staleTime: 30 * SECOND,
    enabled: later,
  });
  const library = useQuery({
    queryKey: cacheKeys.librarySummaryOfServer(url),
    queryFn: () => meApi.agentLibrarySummary(url),
    staleTime: 60 * SECOND,
    enabled: later,
  });
  const notifications = useQuery({
    queryKey: cacheKeys.notificationsOfServer(url),
    queryFn: () => meApi.notifications(url),
    staleTime: 30 * SECOND,
    enabled: later,
  });
  const overview = useQuery({
    queryKey: cacheKeys.neuralOverview(url),
    queryFn: () => meApi.neuralOverview(url),
    staleTime: 30 * SECOND,
    enabled: later,
  });
  const connectors = useQuery({
    queryKey: cacheKeys.connectorProviders(url),
    queryFn: () => meApi.connectorProviders(url),
    staleTime: 60 * SECOND,
    enabled: later,
  });

  const user = bootstrap.data?.user;
  const name = typeof user?.name === 'string' && user.name !== '' ? user.name : 'You';
  const email = typeof user?.email === 'string' && user.email !== '' ? user.email : '—';
  const conversations = usage.data ? conversationsThisMonth(usage.data.tokensMonth) : undefined;
  const teams = home.data?.projects.length ?? 0;
  const rooms = groupRooms(home.data?.sessions ?? []);
  const people = aiPeople(library.data, members.data);
  const unread = (notifications.data ?? []).filter((n) => n.read === false).length;
  const connectorState = connectorFigures(connectors.data);
  const runtimeReady = connectorState.runtime !== 'not-ready';

  const signOutNow = async () => {
    if (signingOut) return;
    setSigningOut(true);
    try {
      await meApi.signOut();
      navigate(paths.chats());
    } catch {
      // Signing out only forgets the stored tokens; nothing to report.
    } finally {
      setSigningOut(false);
      setDialogOpen(false);
    }
  };

  return (
    <div className="zw-screen" data-testid="native-me-tab-root">
      <div className="zw-screen__body">
        <section className="zw-card zw-profile" data-testid="native-me-profile-summary">
          <span className="zw-profile__avatar" aria-hidden="true">
            {avatarLetter(user)}
          </span>
          <span className="zw-profile__text">
            <span className="zw-profile__name" data-testid="native-me-name">
              {name}
            </span>
            <span className="zw-muted" data-testid="native-me-email">
              {email}
            </span>
            <span className="zw-muted" data-testid="native-me-usage">
              {conversations !== undefined
                ? t(
                    `${formatCount(conversations)} AI conversations · this month`,
                    `本月聊了 ${formatCount(conversations)} 次`,
                  )
                : t('Usage loading…', '用量加载中…')}
            </span>
          </span>
        </section>

        <section className="zw-card zw-headline" data-testid="native-me-headline-stats">
          {[
            { label: t('Teams', '团队'), value: formatCount(teams), key: 'teams' },
            { label: t('AI people', 'AI 成员'), value: formatCount(people), key: 'ai' },
            {
              label: t('This month', '本月'),
              value: conversations !== undefined ? formatCount(conversations) : '—',
              key: 'month',
            },
          ].map((cell) => (
            <div
              key={cell.key}
              className="zw-headline__cell"
              data-testid="native-me-headline-stat"
              data-stat={cell.key}
            >
              <span className="zw-headline__value">{cell.value}</span>
              <span className="zw-headline__label">{cell.label}</span>
            </div>
          ))}
        </section>

        <section className="zw-card">
          <EntranceRow
            testId="native-me-open-company"
            icon="◎"
            tint="brand"
            label={t('Company goals', '公司目标')}
            onClick={() => setOpenDrawer('company')}
          />
          <EntranceRow
            testId="native-me-open-members"
            icon="👥"
            tint="info"
            label={t('Members & collaboration', '成员与协作')}
            value={
              people > 0
                ? t(`${formatCount(people)} members`, `${formatCount(people)} 位`)
                : undefined
            }
            sub={
              rooms > 0
                ? t(`${formatCount(rooms)} group rooms`, `${formatCount(rooms)} 个群聊`)
                : undefined
            }
            onClick={() => setOpenDrawer('members')}
          />
        </section>

        <section className="zw-card">
          <EntranceRow
            testId="native-me-open-connectors"
            icon="⌁"
            tint="purple"
            label={t('Connected tools', '外部工具')}
            onClick={() => setOpenDrawer('connectors')}
          />
          <EntranceRow
            testId="native-me-open-schedules"
            icon="⏱"
            tint="amber"
            label={t('Scheduled tasks', '定时交办')}
            onClick={() => setOpenDrawer('schedules')}
          />
          <EntranceRow
            testId="native-me-open-templates"
            icon="⊟"
            tint="slate"
            label={t('Templates', '模板')}
            onClick={() => setOpenDrawer('templates')}
          />
          <EntranceRow
            testId="native-me-open-neural"
            icon="◈"
            tint="brand"
            label={t('Team activity', '团队动态')}
            value={
              overview.data
                ? t(
                    `${formatCount(overview.data.unreadSignals)} signals`,
                    `${formatCount(overview.data.unreadSignals)} 条信号`,
                  )
                : undefined
            }
            onClick={() => setOpenDrawer('neural')}
          />
        </section>

        <section className="zw-card">
          <EntranceRow
            testId="native-me-open-notifications"
            icon="🔔"
            tint="warning"
            label={t('Notifications', '通知')}
            value={
              unread > 0
                ? t(`${formatCount(unread)} unread`, `${formatCount(unread)} 未读`)
                : t('All caught up', '已读完')
            }
            onClick={() => setOpenDrawer('notifications')}
          />
          <EntranceRow
            testId="native-me-open-settings"
            icon="⚙"
            tint="slate"
            label={t('Settings & language', '设置与语言')}
            value={t('Unified', '统一管理')}
            onClick={() => setOpenDrawer('settings')}
          />
          <EntranceRow
            testId="native-me-platform-runtime"
            icon="↯"
            tint={runtimeReady ? 'brand' : 'warning'}
            label={t('Runtime status', '运行状态')}
            value={
              runtimeReady
                ? t('Ready', '就绪')
                : t(
                    `${connectorState.configured}/${connectorState.total} connectors`,
                    `${connectorState.configured}/${connectorState.total} 个连接器`,
                  )
            }
            sub={t('Backend, auth, and tool connectors', '后端、登录态与工具连接')}
            onClick={() => setOpenDrawer('settings')}
          />
        </section>

        <section className="zw-card">
          <EntranceRow
            testId="native-me-sign-out"
            icon="←"
            tint="danger"
            danger
            chevron={false}
            label={signingOut ? t('Signing out…', '正在退出…') : t('Sign out', '退出登录')}
            onClick={() => setDialogOpen(true)}
          />
        </section>
      </div>
      {dialogOpen ? (
        <SignOutDialog
          busy={signingOut}
          onCancel={() => setDialogOpen(false)}
          onConfirm={() => void signOutNow()}
        />
      ) : null}
    </div>
  );
}
