// The memory and outputs drawers.
import { defineFeature } from '../core';
import { lazyView } from '../ui';
import { ClosedDrawerReads } from './queries';

const loadMemory = () => import('./MemoryDrawer');
const loadOutputs = () => import('./OutputsDrawer');

export const memoryOutputsFeature = defineFeature({
  id: 'memory-outputs',
  drawers: {
    memory: {
      title: { en: 'Memory', zh: '记忆' },
      width: 420,
      body: lazyView(loadMemory, 'MemoryDrawer'),
      subtitle: lazyView(loadMemory, 'MemorySubtitle'),
    },
    artifacts: {
      title: { en: 'Outputs', zh: '成果' },
      width: 440,
      body: lazyView(loadOutputs, 'OutputsDrawer'),
      subtitle: lazyView(loadOutputs, 'OutputsSubtitle'),
    },
  },
  // Both lists are read while their drawers are closed too, so they open on cached data.
  slots: { background: [{ id: 'closed-drawer-reads', view: ClosedDrawerReads }] },
});
