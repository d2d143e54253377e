// @vitest-environment jsdom
import { act, cleanup, renderHook } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LIVE_SAFETY_NET_MS, pollClock, useAppStore } from '../core';
import {
  fakeStreamServer,
  sseEvent,
  type FakeStreamServer,
} from '../core/testing/fakeStreamServer';
import { useLiveUpdates } from './layoutEffects';

const A = 'http://a.test';
const B = 'http://b.test';

async function flush() {
  for (let i = 0; i < 8; i++) await act(async () => new Promise((done) => setImmediate(done)));
}

describe('the live stream of the signed-in layout', () => {
  let servers: Record<string, FakeStreamServer>;
  let floors: (number | null)[];

  const online = (url: string) =>
    act(() => useAppStore.getState().setBackend({ online: true, latencyMs: 3, url }));
  const mount = () =>
    renderHook(() => useLiveUpdates(), {
      wrapper: ({ children }: { children: ReactNode }) => (
        <QueryClientProvider client={new QueryClient()}>{children}</QueryClientProvider>
      ),
    });

  beforeEach(() => {
    servers = { [A]: fakeStreamServer(A), [B]: fakeStreamServer(B) };
    vi.stubGlobal('fetch', (input: string, init?: RequestInit) =>
      servers[input.startsWith(A) ? A : B].fetch(input, init),
    );
    floors = [];
    vi.spyOn(pollClock, 'slowTo').mockImplementation((floor) => void floors.push(floor));
    act(() => {
      useAppStore.getState().setBackendUrl(A);
      useAppStore.getState().setBackend({ online: false, url: A });
    });
  });
  afterEach(() => {
    cleanup();
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it('opens once the server is reachable, stays open while hidden, and follows the address', async () => {
    const view = mount();
    await flush();
    expect(servers[A].paths).toEqual([]);
    online(A);
    await flush();
    expect(servers[A].paths).toEqual(['/health', '/workspace/stream']);
    servers[A].streams[0].send(sseEvent(1, 'ready', {}));
    await flush();
    expect(floors).toEqual([LIVE_SAFETY_NET_MS]);
    expect(useAppStore.getState().liveUpdates).toBe(true);

    vi.spyOn(document, 'visibilityState', 'get').mockReturnValue('hidden');
    act(() => void document.dispatchEvent(new Event('visibilitychange')));
    await flush();
    expect(servers[A].streams[0].aborted).toBe(false);

    // Another address: this stream ends, the next server is asked once it answers.
    act(() => useAppStore.getState().setBackendUrl(B));
    await flush();
    expect(servers[A].streams[0].aborted).toBe(true);
    expect(floors.at(-1)).toBeNull();
    expect(useAppStore.getState().liveUpdates).toBe(false);
    online(B);
    await flush();
    expect(servers[B].paths).toEqual(['/health', '/workspace/stream']);

    // Signing out takes the layout away, and the stream with it.
    view.unmount();
    expect(servers[B].streams[0].aborted).toBe(true);
    expect(servers[A].streams).toHaveLength(1);
  });

  it('leaves everything as it was against a server without a stream', async () => {
    servers[A].health = { body: { success: true, data: { status: 'ok' } } };
    mount();
    online(A);
    await flush();
    online(A);
    await flush();
    expect(servers[A].paths).toEqual(['/health']);
    expect(floors.every((floor) => floor === null)).toBe(true);
  });
});
