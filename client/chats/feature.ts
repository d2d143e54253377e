// The chats: the chat list and conversation (the first screen, so drawn without a chunk of its
// own), the templates drawer, and the task bar, activity panel and task audit every screen shows.
import { defineFeature, paths } from '../core';
import { lazyView } from '../ui';
import { ActivityPanel } from './ActivityPanel';
import { ActivityToggle } from './ActivityToggle';
import { ChatsPage } from './ChatsPage';
import { TaskAuditHost } from './TaskAuditHost';
import { TaskBar } from './TaskBar';
import { warmUpChats } from './warmUp';

export const chatsFeature = defineFeature({
  id: 'chats',
  routes: {
    chats: { view: ChatsPage, title: { en: 'Chats', zh: '聊天' }, tab: 'chats' },
  },
  drawers: {
    templates: {
      title: { en: 'Templates', zh: '模板' },
      width: 380,
      subtitle: { en: 'Reusable prompts and workflows', zh: '复用提示词与流程' },
      body: lazyView(() => import('./TemplatesDrawer'), 'TemplatesDrawer'),
    },
  },
  tabs: {
    chats: {
      position: 1,
      icon: '\u{1F4AC}',
      label: { en: 'Chats', zh: '聊天' },
      path: paths.chats(),
      warmUp: warmUpChats,
      notificationBadge: true,
    },
  },
  slots: {
    titleBar: [{ id: 'activity-toggle', view: ActivityToggle }],
    aboveMain: [
      { id: 'task-bar', view: TaskBar },
      { id: 'activity-panel', view: ActivityPanel },
    ],
    overlays: [{ id: 'task-audit', view: TaskAuditHost }],
  },
});
