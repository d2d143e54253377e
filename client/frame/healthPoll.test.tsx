// @vitest-environment jsdom
import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { PingResult } from '../core';

const pings: { url: string; resolve(result: PingResult): void }[] = [];

vi.mock('../core', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../core')>();
  return {
    ...actual,
    pingBackend: (url: string) =>
      new Promise<PingResult>((resolve) => pings.push({ url, resolve })),
  };
});

const { useAppStore } = await import('../core');
const { HEALTH_POLL_MS, useHealthPoll } = await import('./layoutEffects');

describe('backend health poll', () => {
  afterEach(() => {
    cleanup();
    pings.length = 0;
    vi.useRealTimers();
  });

  it('pings at once and every 15 s, and drops answers for an address no longer in use', async () => {
    vi.useFakeTimers();
    act(() => useAppStore.getState().setBackendUrl('http://a.test'));
    const view = renderHook(() => useHealthPoll());
    expect(pings.map((p) => p.url)).toEqual(['http://a.test']);

    await act(async () => pings[0].resolve({ ok: true, status: 200, latency_ms: 12 }));
    expect(useAppStore.getState().backend).toEqual({
      online: true,
      latencyMs: 12,
      url: 'http://a.test',
    });

    act(() => vi.advanceTimersByTime(HEALTH_POLL_MS));
    expect(pings.map((p) => p.url)).toEqual(['http://a.test', 'http://a.test']);

    // The address changes while the second ping is out: its late answer must not paint the status.
    act(() => useAppStore.getState().setBackendUrl('http://b.test'));
    expect(pings.map((p) => p.url)).toEqual(['http://a.test', 'http://a.test', 'http://b.test']);
    await act(async () => pings[1].resolve({ ok: false, status: 0, latency_ms: 0 }));
    expect(useAppStore.getState().backend.url).toBe('http://a.test');
    expect(useAppStore.getState().backend.online).toBe(true);

    await act(async () => pings[2].resolve({ ok: false, status: 503, latency_ms: 40 }));
    expect(useAppStore.getState().backend).toEqual({
      online: false,
      latencyMs: 40,
      url: 'http://b.test',
    });

    // Gone with the layout: no more pings, late answers ignored.
    view.unmount();
    act(() => vi.advanceTimersByTime(HEALTH_POLL_MS * 2));
    expect(pings).toHaveLength(3);
  });

  it('an offline answer like the last changes nothing; online answers always reach the status', async () => {
    vi.useFakeTimers();
    act(() => useAppStore.getState().setBackendUrl('http://c.test'));
    renderHook(() => useHealthPoll());
    const answer = async (result: PingResult) => {
      await act(async () => pings[pings.length - 1].resolve(result));
      const health = useAppStore.getState().backend;
      act(() => vi.advanceTimersByTime(HEALTH_POLL_MS));
      return health;
    };
    const offline = await answer({ ok: false, status: 0, latency_ms: 0 });
    expect(await answer({ ok: false, status: 0, latency_ms: 0 })).toBe(offline);
    expect(await answer({ ok: false, status: 503, latency_ms: 9 })).not.toBe(offline);

    const online = await answer({ ok: true, status: 200, latency_ms: 3 });
    const again = await answer({ ok: true, status: 200, latency_ms: 3 });
    expect(again).not.toBe(online);
    expect(again).toEqual(online);
  });

  it('skips checks while the window is hidden and makes the missed one when it is shown', async () => {
    vi.useFakeTimers();
    let visibility: DocumentVisibilityState = 'visible';
    const spy = vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => visibility);
    const setVisibility = (next: DocumentVisibilityState) => {
      visibility = next;
      act(() => void document.dispatchEvent(new Event('visibilitychange')));
    };
    try {
      act(() => useAppStore.getState().setBackendUrl('http://d.test'));
      renderHook(() => useHealthPoll());
      expect(pings).toHaveLength(1);

      setVisibility('hidden');
      act(() => vi.advanceTimersByTime(HEALTH_POLL_MS * 3));
      expect(pings).toHaveLength(1);

      setVisibility('visible');
      expect(pings).toHaveLength(2);
      // Shown again without a missed check: nothing extra.
      setVisibility('hidden');
      setVisibility('visible');
      expect(pings).toHaveLength(2);
      act(() => vi.advanceTimersByTime(HEALTH_POLL_MS));
      expect(pings).toHaveLength(3);
    } finally {
      spy.mockRestore();
    }
  });

  it('checks at once when a live stream opens while the status still says offline', async () => {
    vi.useFakeTimers();
    act(() => useAppStore.getState().setBackendUrl('http://e.test'));
    renderHook(() => useHealthPoll());
    await act(async () => pings[0].resolve({ ok: false, status: 0, latency_ms: 0 }));
    act(() => useAppStore.getState().setLiveUpdates(true));
    expect(pings).toHaveLength(2);
    await act(async () => pings[1].resolve({ ok: true, status: 200, latency_ms: 4 }));
    expect(useAppStore.getState().backend.online).toBe(true);
    // Online already: a stream that opens again asks nothing.
    act(() => useAppStore.getState().setLiveUpdates(false));
    act(() => useAppStore.getState().setLiveUpdates(true));
    expect(pings).toHaveLength(2);
    act(() => useAppStore.getState().setLiveUpdates(false));
  });
});
