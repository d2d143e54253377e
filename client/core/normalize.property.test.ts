import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { bilingualText } from './bilingual';
import { apiErrorFromBody, isLocalBackend, normalizeBackendUrl } from './transport';
import {
  companyProfileForSaving,
  companyProfileFromText,
  defaultCompanyProfile,
} from './companyProfile';
import {
  matchProfession,
  normalizeArtifact,
  normalizeCard,
  normalizeHandoff,
  normalizeMemoryItem,
  normalizeMemoryStats,
  normalizeMessage,
  normalizeProject,
  normalizeSession,
  normalizeSessionAgent,
  normalizeSessionSettings,
  normalizeStrategyTemplates,
  normalizeTask,
  normalizeTaskStatus,
  normalizeTaskTemplates,
  normalizeTrace,
} from './normalize';

const S = 'https://ws.example.org';

// Server records: arbitrary JSON, plus objects that use the member names the normalisers read.
const keys = [
  'id',
  'title',
  'name',
  'code',
  'status',
  'eventType',
  'payload',
  'metadata',
  'meta',
  'body',
  'taskId',
  'approvalId',
  'sourceId',
  'artifactId',
  'inputText',
  'createdAt',
  'tags',
  'values',
  'vision',
  'priorities',
  'goals',
  'metadataJson',
  'importanceScore',
  'traceType',
  'summary',
  'sessionAgentId',
  'qualityFailedCheckKeys',
  'qualityScore',
  'memoryType',
  'visibility',
];
const json = fc.jsonValue();
const record = fc.letrec((tie) => ({
  node: fc.oneof(
    { depthSize: 'small' },
    json,
    fc.dictionary(fc.constantFrom(...keys), tie('node'), { maxKeys: 8 }),
  ),
})).node;

const normalisers: [string, (v: unknown) => unknown][] = [
  ['project', normalizeProject],
  ['profession match', matchProfession],
  ['session', normalizeSession],
  ['session settings', (v) => normalizeSessionSettings(v, v)],
  ['task', (v) => normalizeTask(v, v)],
  ['task status', normalizeTaskStatus],
  ['trace', (v) => normalizeTrace('t', v, 0)],
  ['hand-off', normalizeHandoff],
  ['message', (v) => normalizeMessage(S, v)],
  ['card', (v) => normalizeCard(S, v)],
  ['session agent', normalizeSessionAgent],
  ['memory item', normalizeMemoryItem],
  ['memory stats', normalizeMemoryStats],
  ['artifact', (v) => normalizeArtifact(S, v)],
  ['company profile from text', (v) => companyProfileFromText(JSON.stringify(v))],
  ['default company profile', defaultCompanyProfile],
  ['company profile for saving', companyProfileForSaving],
  ['task templates', normalizeTaskTemplates],
  ['strategy templates', (v) => normalizeStrategyTemplates(v, 'Approval', 30)],
];

describe('normalisers never throw on arbitrary JSON', () => {
  it.each(normalisers)('%s', (_name, normalise) => {
    fc.assert(
      fc.property(record, (value) => {
        normalise(value);
        normalise([value]);
        normalise({ payload: value, metadata: value, metadataJson: value, priorities: [value] });
      }),
      { numRuns: 200, seed: 20261216 },
    );
  });
});

describe('text and address helpers never throw', () => {
  it('on arbitrary text', () => {
    fc.assert(
      fc.property(fc.string(), fc.constantFrom('en', 'zh'), (text, locale) => {
        expect(typeof bilingualText(text, locale)).toBe('string');
        expect(normalizeBackendUrl(text)).not.toMatch(/\/$/);
        isLocalBackend(text);
      }),
      { numRuns: 300, seed: 20261216 },
    );
  });

  it('error records from arbitrary bodies', () => {
    fc.assert(
      fc.property(record, (body) => {
        const e = apiErrorFromBody(body, 'fallback', 500);
        expect(typeof e.message).toBe('string');
        expect(e.code === undefined || typeof e.code === 'string').toBe(true);
      }),
      { numRuns: 300, seed: 20261216 },
    );
  });
});
