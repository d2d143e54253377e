// Discover with the boss brief and team growth, and the team activity and members drawers.
import { defineFeature, paths } from '../core';
import { lazyView } from '../ui';
import { TeamDrawerReads } from './queries';
import { warmUpDiscover } from './warmUp';

const loadTeamActivity = () => import('./TeamActivityDrawer');
const loadMembers = () => import('./MembersDrawer');

export const discoverFeature = defineFeature({
  id: 'discover',
  routes: {
    discover: {
      view: lazyView(() => import('./DiscoverPage'), 'DiscoverPage'),
      title: { en: 'Discover', zh: '发现' },
      tab: 'discover',
    },
    'boss-brief': {
      view: lazyView(() => import('./BossBriefPage'), 'BossBriefPage'),
      title: { en: 'Boss Brief', zh: '今日简报' },
      tab: 'discover',
    },
    'team-growth': {
      view: lazyView(() => import('./TeamGrowthPage'), 'TeamGrowthPage'),
      title: { en: 'Team Growth', zh: '团队成长' },
      tab: 'discover',
    },
  },
  drawers: {
    neural: {
      title: { en: 'Team activity', zh: '团队动态' },
      width: 380,
      body: lazyView(loadTeamActivity, 'TeamActivityDrawer'),
      subtitle: lazyView(loadTeamActivity, 'TeamActivitySubtitle'),
    },
    members: {
      title: { en: 'Members', zh: '成员' },
      width: 380,
      body: lazyView(loadMembers, 'MembersDrawer'),
      subtitle: lazyView(loadMembers, 'MembersSubtitle'),
    },
  },
  tabs: {
    discover: {
      position: 3,
      icon: '\u2726',
      label: { en: 'Discover', zh: '发现' },
      path: paths.discover(),
      pendingPage: {
        pageId: 'native-discover-tab-root',
        subId: 'discover-open-memory',
        subline: { en: 'Discover', zh: '发现' },
      },
      backgroundWarmUpMs: 220,
      warmUp: warmUpDiscover,
    },
  },
  // The two drawers read whether open or not, so they open on current data.
  slots: { background: [{ id: 'team-drawer-reads', view: TeamDrawerReads }] },
});
