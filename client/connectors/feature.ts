// The connected tools drawer.
import { defineFeature } from '../core';
import { lazyView } from '../ui';

const loadConnectors = () => import('./ConnectorsDrawer');

export const connectorsFeature = defineFeature({
  id: 'connectors',
  drawers: {
    connectors: {
      title: { en: 'Connected tools', zh: '外部工具' },
      width: 460,
      body: lazyView(loadConnectors, 'ConnectorsDrawer'),
      subtitle: lazyView(loadConnectors, 'ConnectorsSubtitle'),
    },
  },
});
