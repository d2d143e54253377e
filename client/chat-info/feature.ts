// A chat's information page (rename, report policy, governance, members, archive) and its
// workflow drawer.
import { defineFeature } from '../core';
import { lazyView } from '../ui';

export const chatInfoFeature = defineFeature({
  id: 'chat-info',
  routes: {
    'session-info': {
      view: lazyView(() => import('./SessionInfoPage'), 'SessionInfoRoute'),
      title: { en: 'Chat Info', zh: '群信息' },
      tab: 'chats',
    },
  },
  drawers: {
    workflow: {
      title: { en: 'Workflow', zh: '流程编排' },
      width: 560,
      subtitle: {
        en: 'How this chat hands work across AI and humans',
        zh: '当前群聊如何在 AI 和真人之间接力',
      },
      body: lazyView(() => import('./WorkflowDrawer'), 'WorkflowDrawer'),
    },
  },
});
