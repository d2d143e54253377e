// The team's language model: a section of the settings drawer.
import { defineFeature } from '../core';
import { lazyView } from '../ui';

export const aiModelFeature = defineFeature({
  id: 'ai-model',
  settings: [
    {
      id: 'ai-model',
      order: 300,
      caption: { en: 'AI model', zh: 'AI 模型' },
      view: lazyView(() => import('./ModelSettingsSection'), 'ModelSettingsSection'),
    },
  ],
});
