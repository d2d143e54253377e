import { QueryClient, QueryObserver } from '@tanstack/react-query';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cacheKeys } from '../cacheKeys';
import type { ChatDetail } from '../operations/chats';
import { sessionDetail } from '../operations/chats';
import { createPollClock, type PollClock } from '../pollClock';
import { removeStored, writeStored } from '../storage';
import { fakeStreamServer, sseEvent, type FakeStreamServer } from '../testing/fakeStreamServer';
import { installRecordedFetch, type RecordedFetch } from '../testing/recordedFetch';
import { createReconnectPolicy } from './reconnectPolicy';
import {
  LIVE_SAFETY_NET_MS,
  SAFETY_NET_TEST_KEY,
  safetyNetMs,
  startLiveUpdates,
  type LiveUpdates,
} from './liveUpdates';

const U = 'http://server.test';

async function flush() {
  for (let i = 0; i < 8; i++) await new Promise((done) => setImmediate(done));
}

describe('live updates', () => {
  let server: FakeStreamServer;
  let cache: QueryClient;
  let clock: PollClock;
  let floors: (number | null)[];
  let live: LiveUpdates | null;

  const start = () => {
    live = startLiveUpdates({
      url: U,
      cache,
      clock,
      stream: {
        fetch: server.fetch,
        token: () => 'tok',
        policy: createReconnectPolicy({ random: () => 0 }),
      },
    });
    live.serverReachable(true);
    return flush();
  };
  const send = async (text: string) => {
    server.streams.at(-1)?.send(text);
    await flush();
  };
  const stale = (key: readonly unknown[]) => cache.getQueryState(key)?.isInvalidated;

  beforeEach(() => {
    server = fakeStreamServer(U);
    cache = new QueryClient();
    clock = createPollClock();
    floors = [];
    clock.slowTo = (floor) => void floors.push(floor);
    live = null;
  });
  afterEach(() => {
    live?.stop();
    removeStored(SAFETY_NET_TEST_KEY);
  });

  it('slows the polls while the stream is healthy and puts them back at once when it drops', async () => {
    cache.setQueryData(cacheKeys.chatDetail(U, 's1'), { messages: [] });
    await start();
    expect(floors).toEqual([]);
    await send(': connected\n\n' + sseEvent(4, 'ready', { lastEventId: 4 }));
    expect(floors).toEqual([LIVE_SAFETY_NET_MS]);
    // Opened afresh, the stream cannot say what changed before: everything is read again.
    expect(stale(cacheKeys.chatDetail(U, 's1'))).toBe(true);

    server.streams[0].end();
    await flush();
    expect(floors).toEqual([LIVE_SAFETY_NET_MS, null]);

    // Back, it resumes after event 4: what it missed comes as notices, nothing else is read.
    cache.setQueryData(cacheKeys.chatDetail(U, 's1'), { messages: [] });
    cache.setQueryData(cacheKeys.chatTasks(U, 's1'), []);
    await vi.waitFor(() => expect(server.streams).toHaveLength(2));
    await flush();
    expect(server.streams[1].headers['Last-Event-ID']).toBe('4');
    await send(
      sseEvent(5, 'task-status', { sessionId: 's1', taskId: 't1' }) + sseEvent(5, 'ready', {}),
    );
    expect(floors).toEqual([LIVE_SAFETY_NET_MS, null, LIVE_SAFETY_NET_MS]);
    expect(stale(cacheKeys.chatTasks(U, 's1'))).toBe(true);
    expect(stale(cacheKeys.chatDetail(U, 's1'))).toBe(false);

    live?.stop();
    expect(floors.at(-1)).toBeNull();
    expect(server.streams[1].aborted).toBe(true);
  });

  it.each<[string | null, number]>([
    [null, LIVE_SAFETY_NET_MS],
    ['3600000', 3_600_000],
    ['1000', LIVE_SAFETY_NET_MS],
    ['soon', LIVE_SAFETY_NET_MS],
  ])('takes the test setting %s only to push the safety net farther', (stored, ms) => {
    expect(safetyNetMs(stored)).toBe(ms);
  });

  it('reads the setting when the stream becomes healthy', async () => {
    writeStored(SAFETY_NET_TEST_KEY, '3600000');
    await start();
    await send(sseEvent(1, 'ready', {}));
    expect(floors).toEqual([3_600_000]);
  });

  describe('a streaming reply', () => {
    let fetched: RecordedFetch;
    let body: string;
    let reads: number;
    let unsubscribe: () => void;
    const key = cacheKeys.chatDetail(U, 's1');
    const replyText = () =>
      cache.getQueryData<ChatDetail>(key)?.messages.find((m) => m.id === 'e2')?.text;
    const delta = (id: number, at: number, text: string) =>
      sseEvent(id, 'reply-delta', { sessionId: 's1', eventId: 'e2', at, text });

    beforeEach(async () => {
      body = 'Hello';
      reads = 0;
      fetched = installRecordedFetch();
      fetched.on('GET', '/workspace/sessions/s1', { body: { id: 's1', updatedAt: '2024-05-01' } });
      fetched.on('GET', '/workspace/sessions/s1/events', () => {
        reads += 1;
        const reply = {
          id: 'e2',
          eventType: 'AI_MESSAGE',
          body,
          streaming: true,
          createdAt: '2024-05-01',
        };
        return { body: { items: [reply] } };
      });
      // The conversation view shows the chat.
      const observer = new QueryObserver(cache, {
        queryKey: key,
        queryFn: () => sessionDetail(U, 's1'),
      });
      unsubscribe = observer.subscribe(() => undefined);
      await vi.waitFor(() => expect(replyText()).toBe('Hello'));
      await start();
      await send(sseEvent(1, 'ready', {}));
      await vi.waitFor(() => expect(reads).toBe(2)); // the fresh start's read
    });
    afterEach(() => {
      unsubscribe();
      fetched.restore();
    });

    it('grows word by word in the cache without a request', async () => {
      body = 'Hello world, all';
      await send(delta(2, 5, ' world'));
      expect(replyText()).toBe('Hello world');
      await send(delta(3, 11, ',') + delta(4, 12, ' all'));
      expect(replyText()).toBe('Hello world, all');
      expect(reads).toBe(2);
    });

    it('reads the chat again after a gap and adds the words that came meanwhile', async () => {
      // Words at 11 while the copy holds 5: some were lost. The read brings the text to 11 (say);
      // words that arrive while it is out follow once it is in.
      let answer = () => undefined as unknown;
      fetched.on('GET', '/workspace/sessions/s1/events', () => {
        reads += 1;
        return { body: answer() };
      });
      const reply = (text: string) => ({
        items: [
          {
            id: 'e2',
            eventType: 'AI_MESSAGE',
            body: text,
            streaming: true,
            createdAt: '2024-05-01',
          },
        ],
      });
      answer = () => reply('Hello world');
      await send(delta(2, 11, ','));
      await send(delta(3, 12, ' all'));
      await vi.waitFor(() => expect(replyText()).toBe('Hello world, all'));
      expect(reads).toBe(3);

      // A delta for a reply the copy does not have yet (its "added" notice is still being read).
      answer = () => ({
        items: [
          ...reply('Hello world, all').items,
          {
            id: 'e3',
            eventType: 'AI_MESSAGE',
            body: 'Next',
            streaming: true,
            createdAt: '2024-05-02',
          },
        ],
      });
      await send(
        sseEvent(5, 'reply-delta', { sessionId: 's1', eventId: 'e3', at: 4, text: ' one' }),
      );
      await vi.waitFor(() =>
        expect(cache.getQueryData<ChatDetail>(key)?.messages.map((m) => m.text)).toEqual([
          'Hello world, all',
          'Next one',
        ]),
      );
      expect(reads).toBe(4);
    });
  });
});
