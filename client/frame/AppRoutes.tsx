import { Suspense } from 'react';
import { ChatsPage } from '../chats';
import { localText, useAppStore } from '../core';
import { matchRoute } from './routes';
import { useRoutePath } from './router';
import { MePlaceholder } from './MePlaceholder';
import { ScreenPlaceholder } from './ScreenPlaceholder';
import { lazyView } from './lazyView';

// Screens beyond the chats load by route (see lazyView): declare them here, draw them below.
const TeamPage = lazyView(() => import('../team/TeamPage'), 'TeamPage');
const MemberPage = lazyView(() => import('../team/MemberPage'), 'MemberPage');
const SessionInfoPage = lazyView(() => import('../team/SessionInfoPage'), 'SessionInfoPage');

export function AppRoutes() {
  const path = useRoutePath();
  const locale = useAppStore((s) => s.locale);
  const t = (en: string, zh: string) => localText(en, zh, locale);
  const route = matchRoute(path);

  const screen = () => {
    switch (route.name) {
      case 'chats':
        return <ChatsPage />;
      case 'team':
        return <TeamPage />;
      case 'member':
        return <MemberPage memberId={route.memberId} />;
      case 'discover':
        return <ScreenPlaceholder title={t('Discover', '发现')} />;
      case 'boss-brief':
        return <ScreenPlaceholder title={t('Boss Brief', '老板简报')} />;
      case 'team-growth':
        return <ScreenPlaceholder title={t('Team Growth', '团队成长')} />;
      case 'me':
        return <MePlaceholder />;
      case 'approvals':
        return <ScreenPlaceholder title={t('Approvals', '待确认')} />;
      case 'session-info':
        return <SessionInfoPage key={route.sessionId} sessionId={route.sessionId} />;
      case 'unknown':
        return <ScreenPlaceholder title={t('Nothing at this address', '这个地址没有内容')} />;
    }
  };

  // While a screen's chunk loads, the same placeholder stands in (loading is quick from the
  // embedded files; this only shows on a slow first load).
  return (
    <Suspense fallback={<ScreenPlaceholder title={t('Loading…', '加载中…')} />}>
      {screen()}
    </Suspense>
  );
}
