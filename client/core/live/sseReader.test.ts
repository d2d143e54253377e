import { describe, expect, it } from 'vitest';
import { createSseReader, type SseItem } from './sseReader';

const encoder = new TextEncoder();

function readAll(chunks: (string | Uint8Array)[], lastEventId = ''): SseItem[] {
  const reader = createSseReader(lastEventId);
  return chunks.flatMap((c) => reader.push(c));
}

const event = (type: string, data: string, lastEventId = ''): SseItem => ({
  kind: 'event',
  type,
  data,
  lastEventId,
});

describe('SSE reader', () => {
  // A stream with every line ending, a BOM, comments, retry, ids, multi-line data and characters
  // of two, three and four bytes; cut at every byte, it must read the same as in one piece.
  const stream =
    '\uFEFF: connected\r\nretry: 1000\r\n\r\n' +
    'id: 7\revent: chat-event\rdata: {"text":"é 三 😀"}\r\r' +
    'data: first\ndata:second\n\n' +
    'id: 9\r\nevent: reply-delta\r\ndata: one\r\ndata: two\r\n\r\n' +
    ': keep-alive\n\n';
  const expected: SseItem[] = [
    { kind: 'comment', text: 'connected' },
    { kind: 'retry', ms: 1000 },
    event('chat-event', '{"text":"é 三 😀"}', '7'),
    event('message', 'first\nsecond', '7'),
    event('reply-delta', 'one\ntwo', '9'),
    { kind: 'comment', text: 'keep-alive' },
  ];
  const bytes = encoder.encode(stream);

  it('reads the stream in one piece', () => {
    expect(readAll([bytes])).toEqual(expected);
    expect(readAll([stream])).toEqual(expected);
  });

  it('reads the same wherever the bytes are cut, inside a character or a CRLF included', () => {
    for (let cut = 1; cut < bytes.length; cut++) {
      expect(readAll([bytes.slice(0, cut), bytes.slice(cut)]), `cut at ${cut}`).toEqual(expected);
    }
  });

  it('reads the same byte by byte and text character by character', () => {
    expect(readAll(Array.from(bytes, (b) => Uint8Array.of(b)))).toEqual(expected);
    expect(readAll(Array.from(stream))).toEqual(expected);
  });

  it.each<[string, string, SseItem[]]>([
    ['an event without a type is a message', 'data: x\n\n', [event('message', 'x')]],
    ['only one space after the colon is dropped', 'data:  two\n\n', [event('message', ' two')]],
    ['a field without a colon has an empty value', 'data\ndata\n\n', [event('message', '\n')]],
    ['data ending in an empty line keeps it', 'data: a\ndata:\n\n', [event('message', 'a\n')]],
    ['an event without data is not dispatched', 'event: ping\n\n', []],
    ['an unfinished event at the end is dropped', 'data: half', []],
    ['unknown fields are ignored', 'colour: red\ndata: x\n\n', [event('message', 'x')]],
    [
      'retry takes only digits',
      'retry: 1.5\nretry: soon\nretry: 250\n\n',
      [{ kind: 'retry', ms: 250 }],
    ],
    ['a second BOM is not dropped', '\uFEFF\uFEFFdata: x\n\n', []],
    [
      'the type does not carry over',
      'event: a\ndata: 1\n\ndata: 2\n\n',
      [event('a', '1'), event('message', '2')],
    ],
    ['a comment keeps its text', ':hello\n', [{ kind: 'comment', text: 'hello' }]],
  ])('%s', (_, input, items) => {
    expect(readAll([input])).toEqual(items);
  });

  it.each<[string, string, string, string[]]>([
    [
      'persists until an id line changes it',
      '',
      'id: 1\ndata: a\n\ndata: b\n\nid: 2\ndata: c\n\n',
      ['1', '1', '2'],
    ],
    ['an empty id line clears it', '', 'id: 1\ndata: a\n\nid\ndata: b\n\n', ['1', '']],
    ['an id holding NUL is ignored', '', 'id: 1\ndata: a\n\nid: 2\0\ndata: b\n\n', ['1', '1']],
    [
      'carries over from the connection before',
      '41',
      'data: a\n\nid: 42\ndata: b\n\n',
      ['41', '42'],
    ],
  ])('the last event id %s', (_, before, input, ids) => {
    const items = readAll([input], before);
    expect(items.map((i) => (i.kind === 'event' ? i.lastEventId : '?'))).toEqual(ids);
  });

  it('counts an id from an event without data, but not from an unfinished one', () => {
    const reader = createSseReader();
    reader.push('id: 5\n\n');
    expect(reader.lastEventId).toBe('5');
    reader.push('id: 6\ndata: cut off');
    expect(reader.lastEventId).toBe('5');
  });

  it('turns bytes that are not UTF-8 into replacement characters', () => {
    expect(readAll([Uint8Array.of(0x64, 0x61, 0x74, 0x61, 0x3a, 0x20, 0xff, 0x0a, 0x0a)])).toEqual([
      event('message', '\uFFFD'),
    ]);
  });
});
