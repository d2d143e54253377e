import fc from 'fast-check';
import { describe, it } from 'vitest';
import { assertShape, flag, listOf, record, serverJson, text } from '../core/testing/serverJson';
import { existingAi, visibleCatalog } from './teamRules';

const json = serverJson(
  [
    'id',
    'agentName',
    'label',
    'summary',
    'suggestedTeam',
    'en',
    'zh',
    'category',
    'tags',
    'enabled',
    'rolloutStage',
    'recommendedSkillPackageIds',
    'humanReviewRequired',
    'kind',
    'archived',
    'name',
    'displayName',
    'roleTitle',
    'projectId',
    'sessionId',
    'sourceAgentId',
    'baseAgentId',
  ],
  ['v1', 'AI_AGENT', 'sales', 'HUMAN'],
);
const pair = record({ en: text, zh: text });
const entry = record({
  id: text,
  agentName: text,
  label: pair,
  summary: pair,
  suggestedTeam: pair,
  category: text,
  tags: listOf(text),
  enabled: flag,
  rolloutStage: text,
  recommendedSkillPackageIds: listOf(text),
  humanReviewRequired: flag,
});

describe('the catalogue and the members of other chats from any server JSON', () => {
  it('are well-formed entries', () => {
    fc.assert(
      fc.property(fc.array(json, { maxLength: 6 }), (list) => {
        assertShape(
          visibleCatalog(list),
          listOf(record({ category: text, entries: listOf(entry) })),
        );
        assertShape(
          existingAi(list, { ids: new Set(), names: new Set() }),
          listOf(
            record({
              id: text,
              name: text,
              role: text,
              projectId: text,
              sessionId: text,
              sourceAgentId: text,
              key: text,
            }),
          ),
        );
      }),
      { numRuns: 400, seed: 20261217 },
    );
  });
});
