// Desktop notifications for a chat's replies and its finished or failed tasks, and their
// settings (on or off, starting Zarnu at log-in).
import { defineFeature } from '../core';
import { lazyView } from '../ui';

export const notificationsFeature = defineFeature({
  id: 'notifications',
  slots: {
    background: [
      {
        id: 'reply-alerts',
        view: lazyView(() => import('./useReplyAlerts'), 'ReplyAlerts'),
      },
    ],
  },
  settings: [
    {
      id: 'notifications',
      order: 400,
      caption: { en: 'Notifications', zh: '通知' },
      view: lazyView(() => import('./NotificationSettings'), 'NotificationSettings'),
    },
  ],
});
