// The scheduled tasks drawer.
import { defineFeature } from '../core';
import { lazyView } from '../ui';

const loadSchedules = () => import('./SchedulesDrawer');

export const schedulesFeature = defineFeature({
  id: 'schedules',
  drawers: {
    schedules: {
      title: { en: 'Scheduled tasks', zh: '定时交办' },
      width: 460,
      body: lazyView(loadSchedules, 'SchedulesDrawer'),
      subtitle: lazyView(loadSchedules, 'SchedulesSubtitle'),
    },
  },
});
