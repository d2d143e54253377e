// The Me page.
import { defineFeature, paths } from '../core';
import { lazyView } from '../ui';
import { warmUpMe } from './warmUp';

export const meFeature = defineFeature({
  id: 'me',
  routes: {
    me: {
      view: lazyView(() => import('./MePage'), 'MePage'),
      title: { en: 'Me', zh: '我的' },
      tab: 'me',
    },
  },
  tabs: {
    me: {
      position: 4,
      icon: '\u25D0',
      label: { en: 'Me', zh: '我的' },
      path: paths.me(),
      pendingPage: {
        pageId: 'native-me-tab-root',
        subId: 'native-me-profile-summary',
        subline: { en: 'Me', zh: '我的' },
      },
      backgroundWarmUpMs: 360,
      warmUp: warmUpMe,
    },
  },
});
