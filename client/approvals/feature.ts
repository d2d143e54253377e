// The approvals page, the reminders banner above every screen, and the desktop alerts for new
// approvals.
import { defineFeature } from '../core';
import { lazyView } from '../ui';

export const approvalsFeature = defineFeature({
  id: 'approvals',
  routes: {
    approvals: {
      view: lazyView(() => import('./ApprovalsPage'), 'ApprovalsPage'),
      title: { en: 'Approvals', zh: '审批' },
      tab: 'chats',
    },
  },
  slots: {
    aboveMain: [
      {
        id: 'reminders-banner',
        view: lazyView(() => import('./RemindersBanner'), 'RemindersBanner'),
      },
    ],
    background: [
      {
        id: 'approval-alerts',
        view: lazyView(() => import('./useApprovalAlerts'), 'ApprovalAlerts'),
      },
    ],
  },
});
