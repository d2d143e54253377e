// What the memory and outputs drawers show and hand on: counters, card lines, the fields of a
// memory written from the drawer, and the composer text that continues an output.
import {
  localText,
  textOf,
  type Locale,
  type MemoryItem,
  type MemoryItemFields,
  type MemoryList,
  type OutputArtifact,
} from '../core';

export interface MemoryCounters {
  total: number;
  pinned: number;
  privateCount: number;
  pending: number;
}

export function memoryCounters(list: MemoryList): MemoryCounters {
  const s = list.summary;
  return {
    total: s?.total || list.items.length,
    pinned: s?.pinned || 0,
    privateCount: s?.privateCount || 0,
    pending: s?.pending || 0,
  };
}

/** The first four tags, each written "#tag". */
export function memoryTags(item: MemoryItem): string[] {
  return item.tags.slice(0, 4).map((tag) => `#${textOf(tag)}`);
}

/** A date in the system's own date format; the empty text for an invalid one. */
export function systemDate(value: string | undefined): string {
  if (!value) return '';
  const date = new Date(value);
  return Number.isNaN(date.getTime()) ? '' : date.toLocaleDateString();
}

/** The muted line of a memory card: its source and the date it last changed. */
export function memorySourceLine(item: MemoryItem): string {
  return `${item.source} · ${systemDate(item.updatedAt || item.createdAt)}`;
}

/** A memory the user writes in the drawer. */
export function drawerMemoryFields(text: string, sessionId: string | null): MemoryItemFields {
  return {
    text,
    memoryType: 'CUSTOM',
    visibility: 'PROJECT',
    sourceSessionId: sessionId,
    tags: ['native-client', 'manual'],
    metadata: { source: 'native-memory-drawer' },
  };
}

/** The first two characters of the output's type, upper-cased, for its tile. */
export function outputTile(output: OutputArtifact): string {
  return Array.from(output.type).slice(0, 2).join('').toUpperCase();
}

/** Kind, analysis state, parser and date, as the card's muted line. */
export function outputMetaLine(output: OutputArtifact): string {
  const parts = [output.contentKind || output.type];
  if (output.analysisStatus) parts.push(`· ${output.analysisStatus}`);
  if (output.parserName) parts.push(`· ${output.parserName}`);
  parts.push(`· ${systemDate(output.createdAt)}`);
  return parts.join(' ');
}

export function outputSummary(output: OutputArtifact): string {
  return output.analysisSummary || output.analysisPreview || '';
}

/** The composer text that picks up work from an output. */
export function continueText(output: OutputArtifact, locale: Locale): string {
  const lead = localText('Continue from this output: ', '继续处理这个成果：', locale);
  return `${lead}${output.title}\n\n${outputSummary(output)}`;
}
