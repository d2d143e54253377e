// What the frame itself puts where the features put theirs: the settings and notifications
// drawers, its two settings sections, and the notifications read behind the badge.
import { defineFeature } from '../core';
import { NotificationReads, NotificationsDrawerBody } from './NotificationsDrawer';
import { AppearanceSettings, BackendSettings, SettingsDrawerBody } from './SettingsDrawer';

export const framePieces = defineFeature({
  id: 'frame',
  drawers: {
    settings: { title: { en: 'Settings', zh: '设置' }, width: 380, body: SettingsDrawerBody },
    notifications: {
      title: { en: 'Notifications', zh: '通知' },
      width: 380,
      body: NotificationsDrawerBody,
    },
  },
  slots: { background: [{ id: 'notification-reads', view: NotificationReads }] },
  settings: [
    {
      id: 'appearance',
      order: 100,
      caption: { en: 'Appearance', zh: '外观' },
      view: AppearanceSettings,
    },
    { id: 'backend', order: 200, caption: { en: 'Backend', zh: '后端' }, view: BackendSettings },
  ],
});
