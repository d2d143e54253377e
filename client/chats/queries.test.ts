import { afterEach, describe, expect, it, vi } from 'vitest';
import { createQueryCache, KEPT_FRESH_MS } from '../core';
import { readSessionDetail } from './queries';

const URL = 'http://127.0.0.1:1';
const chat = vi.hoisted(() => ({ name: 'Launch room' }));

vi.mock('./api', () => ({
  chatsApi: {
    chatRecord: vi.fn(async () => ({ ...chat })),
    sessionDetail: vi.fn(async (_url: string, _id: string, record?: Promise<unknown>) => ({
      session: await record,
      messages: [],
    })),
  },
}));

const { chatsApi } = await import('./api');

afterEach(() => vi.useRealTimers());

describe('a chat detail read', () => {
  it('polls the messages and keeps the chat record a minute, or until the detail is invalidated', async () => {
    vi.useFakeTimers();
    const cache = createQueryCache();
    const read = async () =>
      ((await readSessionDetail(cache, URL, 's1')).session as { name: string }).name;

    expect(await read()).toBe('Launch room');
    chat.name = 'Renamed elsewhere';
    expect(await read()).toBe('Launch room');
    expect(chatsApi.sessionDetail).toHaveBeenCalledTimes(2);
    expect(chatsApi.chatRecord).toHaveBeenCalledTimes(1);

    vi.advanceTimersByTime(KEPT_FRESH_MS + 1);
    expect(await read()).toBe('Renamed elsewhere');

    chat.name = 'Renamed here';
    await cache.invalidateQueries({ queryKey: ['session-detail', URL, 's1'] });
    expect(await read()).toBe('Renamed here');
    expect(chatsApi.chatRecord).toHaveBeenCalledTimes(3);
  });
});
