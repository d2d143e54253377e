import { afterEach, describe, expect, it } from 'vitest';
import { installRecordedFetch, type RecordedFetch } from '../testing/recordedFetch';
import { addReplyText, sessionDetail, type ChatDetail } from './chats';

const S = 'http://127.0.0.1:8080';

const reply = (body: unknown, extra: Record<string, unknown> = {}) => ({
  id: 'e2',
  eventType: 'AI_MESSAGE',
  actorKind: 'AI_AGENT',
  actorLabel: 'Ava',
  body,
  streaming: true,
  createdAt: '2024-05-01T10:00:02Z',
  ...extra,
});
const question = {
  id: 'e1',
  eventType: 'USER_MESSAGE',
  body: 'Plan the launch',
  createdAt: '2024-05-01T10:00:00Z',
};

describe('adding words to a streaming reply', () => {
  let fetched: RecordedFetch | null = null;
  afterEach(() => fetched?.restore());

  // The chat as the server would send it with the reply's body at this point.
  async function read(body: unknown, extra: Record<string, unknown> = {}): Promise<ChatDetail> {
    fetched?.restore();
    fetched = installRecordedFetch();
    fetched.on('GET', '/workspace/sessions/s1', {
      body: { id: 's1', title: 'Launch', updatedAt: '2024-05-01T10:00:02Z' },
    });
    fetched.on('GET', '/workspace/sessions/s1/events', {
      body: { items: [question, reply(body, extra)] },
    });
    return sessionDetail(S, 's1');
  }

  it.each<[string, unknown, number, string, string]>([
    ['after the words the copy holds', 'Hello ', 6, 'world', 'Hello world'],
    ['to a reply that began empty', '', 0, 'Hi', 'Hi'],
    ['to a reply without a body yet', undefined, 0, 'Hi', 'Hi'],
    ['from where the copy ends when it holds some of them', 'Hello wo', 6, 'world', 'Hello world'],
    ['by UTF-16 code units', 'Ok 😀', 5, ' done', 'Ok 😀 done'],
  ])('adds them %s, as a fresh read would show it', async (_, body, at, text, after) => {
    const change = addReplyText(S, await read(body), 'e2', at, text);
    expect(change.kind).toBe('added');
    const detail = change.kind === 'added' ? change.detail : null;
    expect(detail).toEqual(await read(after));
    expect(detail?.messages.map((m) => [m.text, m.streaming])).toEqual([
      ['Plan the launch', undefined],
      [after.trim(), true],
    ]);
  });

  it.each<[string, string, number, string, 'held' | 'missing']>([
    ['words the copy already holds', 'Hello world', 6, 'world', 'held'],
    ['words after a gap', 'Hello', 9, 'ld', 'missing'],
  ])('leaves the copy alone for %s', async (_, body, at, text, kind) => {
    expect(addReplyText(S, await read(body), 'e2', at, text)).toEqual({ kind });
  });

  it('asks for a fresh read when the copy lacks the reply or keeps no events', async () => {
    const detail = await read('Hello');
    expect(addReplyText(S, detail, 'e9', 5, '!')).toEqual({ kind: 'missing' });
    expect(addReplyText(S, { ...detail, events: undefined }, 'e2', 5, '!')).toEqual({
      kind: 'missing',
    });
  });
});
