import { Suspense } from 'react';
import { ChatsPage } from '../chats';
import { localText, useAppStore } from '../core';
import { matchRoute } from './routes';
import { useRoutePath } from './router';
import { ScreenPlaceholder } from './ScreenPlaceholder';
import { lazyView } from './lazyView';

// Screens beyond the chats load by route (see lazyView): declare them here, draw them below.
const TeamPage = lazyView(() => import('../team/TeamPage'), 'TeamPage');
const MemberPage = lazyView(() => import('../team/MemberPage'), 'MemberPage');
const DiscoverPage = lazyView(() => import('../team/DiscoverPage'), 'DiscoverPage');
const BossBriefPage = lazyView(() => import('../team/BossBriefPage'), 'BossBriefPage');
const TeamGrowthPage = lazyView(() => import('../team/TeamGrowthPage'), 'TeamGrowthPage');
const MePage = lazyView(() => import('../team/MePage'), 'MePage');
const ApprovalsPage = lazyView(() => import('../team/ApprovalsPage'), 'ApprovalsPage');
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
        return <DiscoverPage />;
      case 'boss-brief':
        return <BossBriefPage />;
      case 'team-growth':
        return <TeamGrowthPage />;
      case 'me':
        return <MePage />;
      case 'approvals':
        return <ApprovalsPage />;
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
