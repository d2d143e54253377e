// The company goals drawer.
import { defineFeature } from '../core';
import { lazyView } from '../ui';

const loadCompanyGoals = () => import('./CompanyGoalsDrawer');

export const goalsFeature = defineFeature({
  id: 'goals',
  drawers: {
    company: {
      title: { en: 'Company goals', zh: '公司目标' },
      width: 380,
      body: lazyView(loadCompanyGoals, 'CompanyGoalsDrawer'),
      subtitle: lazyView(loadCompanyGoals, 'CompanyGoalsSubtitle'),
    },
  },
});
