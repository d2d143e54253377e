// The team page and the member page.
import { defineFeature, paths } from '../core';
import { lazyView } from '../ui';
import { warmUpTeam } from './warmUp';

export const teamFeature = defineFeature({
  id: 'team',
  routes: {
    team: {
      view: lazyView(() => import('./TeamPage'), 'TeamPage'),
      title: { en: 'Team', zh: '小队' },
      tab: 'team',
    },
    member: {
      view: lazyView(() => import('./MemberPage'), 'MemberPage'),
      title: { en: 'Member', zh: '成员' },
      tab: 'team',
    },
  },
  tabs: {
    team: {
      position: 2,
      icon: '\u{1F465}',
      label: { en: 'Team', zh: '小队' },
      path: paths.team(),
      pendingPage: {
        pageId: 'native-team-tab-root',
        subId: 'native-team-summary',
        subline: { en: 'AI Team', zh: 'AI 小队' },
      },
      backgroundWarmUpMs: 90,
      warmUp: warmUpTeam,
    },
  },
});
