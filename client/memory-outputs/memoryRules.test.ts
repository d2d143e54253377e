import { describe, expect, it } from 'vitest';
import { normalizeArtifact, normalizeMemoryItem, normalizeMemoryStats } from '../core';
import {
  continueText,
  memoryCounters,
  memoryTags,
  outputMetaLine,
  outputTile,
} from './memoryRules';

describe('memory counters', () => {
  const items = [normalizeMemoryItem({ id: 'm1' }), normalizeMemoryItem({ id: 'm2' })];
  it.each([
    [
      'no summary: the listed items',
      undefined,
      { total: 2, pinned: 0, privateCount: 0, pending: 0 },
    ],
    [
      'the summary when it has values',
      normalizeMemoryStats({ total: 40, pinned: 3, synced: 1, privateCount: 2, pending: 5 }),
      { total: 40, pinned: 3, privateCount: 2, pending: 5 },
    ],
    [
      'a zero total falls back to the list',
      normalizeMemoryStats({ total: 0 }),
      { total: 2, pinned: 0, privateCount: 0, pending: 0 },
    ],
  ])('%s', (_name, summary, counters) => {
    expect(memoryCounters({ items, summary })).toEqual(counters);
  });

  it('shows the first four of seven tags', () => {
    const item = normalizeMemoryItem({ id: 'm', tags: ['a', 'b', 'c', 'd', 'e', 'f', 'g'] });
    expect(memoryTags(item)).toEqual(['#a', '#b', '#c', '#d']);
  });
});

describe('output cards', () => {
  const artifact = (metadataJson: Record<string, unknown>, extra: Record<string, unknown> = {}) =>
    normalizeArtifact(
      'http://server',
      { id: 'a1', name: 'notes.txt', artifactType: 'DOCUMENT', metadataJson, ...extra },
      's1',
    );

  it('draws the tile from the type', () => {
    expect(outputTile(artifact({ contentKind: 'text' }))).toBe('TE');
    expect(outputTile(artifact({}, { artifactType: 'x' }))).toBe('X');
  });

  it('lists kind, analysis and parser before the date', () => {
    const full = artifact(
      { contentKind: 'text', analysisStatus: 'COMPLETED', parserName: 'zarnu-server' },
      { createdAt: '2026-03-01T09:00:00Z' },
    );
    expect(outputMetaLine(full)).toBe(
      `text · COMPLETED · zarnu-server · ${new Date('2026-03-01T09:00:00Z').toLocaleDateString()}`,
    );
    expect(outputMetaLine(artifact({}, { createdAt: 'garbage' }))).toBe('document · ');
  });

  it.each([
    [
      { analysisSummary: 'Sum', analysisPreview: 'Pre' },
      'en',
      'Continue from this output: notes.txt\n\nSum',
    ],
    [{ analysisPreview: 'Pre' }, 'zh', '继续处理这个成果：notes.txt\n\nPre'],
    [{}, 'en', 'Continue from this output: notes.txt\n\n'],
  ] as const)('continues from %j in %s', (meta, locale, text) => {
    expect(continueText(artifact(meta), locale)).toBe(text);
  });
});
