import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeStreamServer, sseEvent, type FakeStreamServer } from '../testing/fakeStreamServer';
import type { LiveNotice } from './liveNotices';
import { openLiveStream, type LiveStream } from './liveStream';
import { createReconnectPolicy } from './reconnectPolicy';

const BASE = 'http://server.test';

// Lets fetch answers and stream chunks travel through their promises.
async function flush() {
  for (let i = 0; i < 5; i++) await new Promise((done) => setImmediate(done));
}

describe('live stream', () => {
  let server: FakeStreamServer;
  let seen: string[];
  let stream: LiveStream | null;

  const open = (random = 0.5) => {
    stream = openLiveStream(
      BASE,
      {
        onNotices: (notices: readonly LiveNotice[]) =>
          seen.push(...notices.map((n) => `${n.name} ${JSON.stringify(n.data)}`)),
        onReady: (resumed) => seen.push(resumed ? 'ready (resumed)' : 'ready'),
        onDrop: () => seen.push('drop'),
      },
      {
        fetch: server.fetch,
        token: () => 'tok',
        policy: createReconnectPolicy({ random: () => random }),
      },
    );
    return stream;
  };

  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
    server = fakeStreamServer(BASE);
    seen = [];
    stream = null;
  });
  afterEach(() => {
    stream?.close();
    vi.useRealTimers();
  });

  it.each<[string, FakeStreamServer['health'], string]>([
    ['says it has none', { body: { success: true, data: { status: 'ok' } } }, 'unsupported'],
    ['says no', { body: { stream: false } }, 'unsupported'],
    ['answers something else', { body: ['stream', true] }, 'unsupported'],
    ['has no health check', { status: 404 }, 'unknown'],
    ['cannot be reached', 'unreachable', 'unknown'],
  ])('opens no stream when the server %s', async (_, health, phase) => {
    server.health = health;
    open().serverReachable();
    await flush();
    expect(server.paths).toEqual(['/health']);
    expect(stream?.phase).toBe(phase);
    await vi.advanceTimersByTimeAsync(120_000);
    expect(server.paths).toEqual(['/health']);
  });

  it('reads with the bearer token and after a drop resumes from the last event it saw', async () => {
    open().serverReachable();
    await flush();
    expect(server.paths).toEqual(['/health', '/workspace/stream']);
    expect(server.streams[0].headers).toEqual({
      Accept: 'text/event-stream',
      Authorization: 'Bearer tok',
    });

    server.streams[0].send(
      ': connected\nretry: 1000\n\n' + sseEvent(6, 'ready', { lastEventId: 6 }),
    );
    await flush();
    // A chunk cut inside an event: the event comes whole with the next one.
    const added = sseEvent(7, 'chat-event', { sessionId: 's1', eventId: 'e1', change: 'added' });
    server.streams[0].send(added.slice(0, 20));
    await flush();
    server.streams[0].send(added.slice(20) + sseEvent(8, 'task-audit', { taskId: 't1' }));
    await flush();
    expect(seen).toEqual([
      'ready',
      'chat-event {"sessionId":"s1","eventId":"e1","change":"added"}',
      'task-audit {"taskId":"t1"}',
    ]);
    expect(stream?.phase).toBe('ready');

    // The server restarts: back-off with jitter (half of the first second here), then resume.
    server.streams[0].end();
    await flush();
    expect(seen.at(-1)).toBe('drop');
    await vi.advanceTimersByTimeAsync(499);
    expect(server.streams).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    await flush();
    expect(server.streams).toHaveLength(2);
    expect(server.streams[1].headers['Last-Event-ID']).toBe('8');
    server.streams[1].send(sseEvent(9, 'chat', { sessionId: 's1' }) + sseEvent(9, 'ready', {}));
    await flush();
    expect(seen.slice(-2)).toEqual(['chat {"sessionId":"s1"}', 'ready (resumed)']);
    // Only the first connection asked whether the server has a stream.
    expect(server.paths.filter((p) => p === '/health')).toHaveLength(1);
  });

  it('counts 45 s of silence as a drop; heartbeats keep the stream open', async () => {
    open().serverReachable();
    await flush();
    server.streams[0].send(sseEvent(1, 'ready', {}));
    await flush();
    await vi.advanceTimersByTimeAsync(30_000);
    server.streams[0].send(': keep-alive\n\n');
    await flush();
    await vi.advanceTimersByTimeAsync(44_000);
    expect(server.streams[0].aborted).toBe(false);
    await vi.advanceTimersByTimeAsync(1_000);
    expect(server.streams[0].aborted).toBe(true);
    expect(seen).toEqual(['ready', 'drop']);
    await vi.advanceTimersByTimeAsync(1_000);
    await flush();
    expect(server.streams).toHaveLength(2);
  });

  it('backs off after refusals and network errors, and stops for good at a 404', async () => {
    server.stream = 503;
    open(0.999999).serverReachable();
    await flush();
    const attempts = () => server.paths.filter((p) => p === '/workspace/stream').length;
    expect(attempts()).toBe(1);
    server.stream = 'unreachable';
    // At the top of the jitter each wait is just under its ceiling: 1 s, then 2 s, then 4 s.
    await vi.advanceTimersByTimeAsync(999);
    await flush();
    expect(attempts()).toBe(2);
    server.stream = 429;
    await vi.advanceTimersByTimeAsync(1_998);
    await flush();
    expect(attempts()).toBe(2);
    await vi.advanceTimersByTimeAsync(1);
    await flush();
    expect(attempts()).toBe(3);

    server.stream = 404;
    await vi.advanceTimersByTimeAsync(3_999);
    await flush();
    expect(attempts()).toBe(4);
    expect(stream?.phase).toBe('unsupported');
    await vi.advanceTimersByTimeAsync(120_000);
    expect(attempts()).toBe(4);
    expect(seen).toEqual(['drop', 'drop', 'drop', 'drop']);
  });

  it('asks again only once the server was unreachable and is back', async () => {
    server.health = 'unreachable';
    open().serverReachable();
    await flush();
    stream?.serverReachable();
    await flush();
    expect(server.paths).toEqual(['/health']);

    server.health = { body: { stream: true } };
    stream?.serverUnreachable();
    stream?.serverReachable();
    await flush();
    expect(server.paths).toEqual(['/health', '/health', '/workspace/stream']);
  });

  it('hangs up on close and connects no more', async () => {
    open().serverReachable();
    await flush();
    stream?.close();
    await flush();
    expect(server.streams[0].aborted).toBe(true);
    await vi.advanceTimersByTimeAsync(120_000);
    expect(server.streams).toHaveLength(1);
    expect(seen).toEqual([]);
    expect(stream?.phase).toBe('closed');
  });
});
