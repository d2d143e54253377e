import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { createSseReader, type SseItem } from './sseReader';

const encoder = new TextEncoder();

// Streams built from the pieces that matter to the reader, so most inputs have structure: field
// names, every line end, a BOM, NUL, characters of two to four bytes, and any text besides.
const piece = fc.oneof(
  fc.constantFrom(
    'data: ',
    'data:',
    'event: ',
    'id: ',
    'retry: ',
    ':',
    ' ',
    '\r',
    '\n',
    '\r\n',
    '\n\n',
    '\uFEFF',
    '\0',
    '42',
    'é',
    '三',
    '😀',
  ),
  fc.string({ unit: 'grapheme', maxLength: 6 }),
);
const streamText = fc.array(piece, { maxLength: 60 }).map((pieces) => pieces.join(''));

/** Cuts `length` units at the given places (repeats give empty chunks). */
function cutPoints(length: number, cuts: number[]): number[] {
  return [0, ...cuts.map((c) => c % (length + 1)).sort((a, b) => a - b), length];
}

function readChunks(chunks: (string | Uint8Array)[], lastEventId: string) {
  const reader = createSseReader(lastEventId);
  const items: SseItem[] = chunks.flatMap((c) => reader.push(c));
  return { items, lastEventId: reader.lastEventId };
}

describe('SSE reader, any chunking', () => {
  it('reads bytes cut anywhere, empty chunks included, as it reads them whole', () => {
    fc.assert(
      fc.property(
        streamText,
        fc.array(fc.nat(), { maxLength: 12 }),
        fc.string({ maxLength: 3 }),
        (text, cuts, lastId) => {
          const bytes = encoder.encode(text);
          const at = cutPoints(bytes.length, cuts);
          const chunks = at.slice(1).map((end, i) => bytes.slice(at[i], end));
          expect(readChunks(chunks, lastId)).toEqual(readChunks([bytes], lastId));
        },
      ),
      // Found: an empty chunk between the CR and the LF of a line end made the LF a second line end.
      { examples: [['data: x\r\ndata: y\n\n', [8, 8], '']] },
    );
  });

  it('reads text cut anywhere as it reads it whole, and as the same text in bytes', () => {
    fc.assert(
      fc.property(streamText, fc.array(fc.nat(), { maxLength: 12 }), (text, cuts) => {
        const at = cutPoints(text.length, cuts);
        const chunks = at.slice(1).map((end, i) => text.slice(at[i], end));
        const whole = readChunks([text], '');
        expect(readChunks(chunks, '')).toEqual(whole);
        // Decoding drops a leading BOM as the text reader does; lone surrogates aside, the two agree.
        const wellFormed = new TextDecoder().decode(encoder.encode(text)) === text;
        if (wellFormed) expect(readChunks([encoder.encode(text)], '')).toEqual(whole);
      }),
    );
  });

  it('never throws on arbitrary bytes, and every event holds whole lines', () => {
    fc.assert(
      fc.property(fc.array(fc.uint8Array({ maxLength: 64 }), { maxLength: 8 }), (chunks) => {
        for (const item of readChunks(chunks, '').items) {
          if (item.kind === 'event') {
            expect(item.type).not.toMatch(/[\r\n]/);
            expect(item.data).not.toMatch(/\r/);
            expect(item.lastEventId).not.toMatch(/[\r\n\0]/);
          }
        }
      }),
    );
  });
});
