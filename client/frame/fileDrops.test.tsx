// @vitest-environment jsdom
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, renderHook } from '@testing-library/react';
import type { ReactNode } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { UploadResult } from '../core';

let dropHandler: ((paths: string[]) => void) | null = null;

/** A drop as the shell reports it; the upload code loads with the first drop. */
async function dropFiles(paths: string[]) {
  const before = uploads.length;
  act(() => dropHandler?.(paths));
  await vi.waitFor(() => expect(uploads.length).toBe(before + 1));
}
const uploads: { args: unknown[]; settle(results: UploadResult[] | Error): void }[] = [];

vi.mock('../core', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../core')>();
  return {
    ...actual,
    subscribeFileDrops: async (handler: (paths: string[]) => void) => {
      dropHandler = handler;
      return () => {
        if (dropHandler === handler) dropHandler = null;
      };
    },
    uploadDroppedFiles: (...args: unknown[]) =>
      new Promise<UploadResult[]>((resolve, reject) =>
        uploads.push({ args, settle: (r) => (r instanceof Error ? reject(r) : resolve(r)) }),
      ),
  };
});

const { useAppStore } = await import('../core');
const { useFileDrops } = await import('./layoutEffects');

function setup() {
  const cache = new QueryClient();
  const invalidated = vi.spyOn(cache, 'invalidateQueries');
  const wrapper = ({ children }: { children: ReactNode }) => (
    <QueryClientProvider client={cache}>{children}</QueryClientProvider>
  );
  const view = renderHook(() => useFileDrops(), { wrapper });
  return { view, invalidated };
}

const result = (name: string, mime: string): UploadResult => ({
  kind: 'file',
  name,
  mime,
  size: 3,
  server_id: `srv_${name}`,
  local_path: `/home/u/${name}`,
});

describe('files dropped on the window', () => {
  beforeEach(() => {
    uploads.length = 0;
    act(() => {
      useAppStore.getState().clearItems();
      useAppStore.getState().setBackendUrl('http://127.0.0.1:8080');
      useAppStore.getState().setCurrent({ projectId: 'p1', sessionId: 's1' });
    });
  });

  it('uploads with the values current at the drop and puts each file into the tray', async () => {
    const { view, invalidated } = setup();
    await act(async () => {});
    await dropFiles(['/home/u/a.png', '/home/u/b.pdf']);
    expect(uploads[0].args).toEqual([
      ['/home/u/a.png', '/home/u/b.pdf'],
      'http://127.0.0.1:8080',
      's1',
      'p1',
      undefined,
    ]);
    await act(async () =>
      uploads[0].settle([result('a.png', 'image/png'), result('b.pdf', 'application/pdf')]),
    );

    const items = useAppStore.getState().items;
    // Added in the order returned, each first in the tray.
    expect(items.map((i) => [i.name, i.kind, i.serverId, i.sessionId, i.status])).toEqual([
      ['b.pdf', 'file', 'srv_b.pdf', 's1', 'uploaded'],
      ['a.png', 'image', 'srv_a.png', 's1', 'uploaded'],
    ]);
    expect(invalidated).toHaveBeenCalledWith({ queryKey: ['native-artifacts'] });

    // A new chat renews the subscription, so the next drop carries it.
    await act(async () => useAppStore.getState().setCurrent({ sessionId: null }));
    await dropFiles(['/home/u/c.txt']);
    expect(uploads[1].args).toEqual([
      ['/home/u/c.txt'],
      'http://127.0.0.1:8080',
      null,
      'p1',
      undefined,
    ]);
    await act(async () => uploads[1].settle([result('c.txt', 'text/plain')]));
    expect(useAppStore.getState().items[0].sessionId).toBeUndefined();
    view.unmount();
    expect(dropHandler).toBeNull();
  });

  it('leaves the tray alone when the upload fails', async () => {
    const { view, invalidated } = setup();
    await act(async () => {});
    await dropFiles(['/home/u/a.png']);
    await act(async () => uploads[0].settle(new Error('upload failed: no project')));
    expect(useAppStore.getState().items).toEqual([]);
    expect(invalidated).not.toHaveBeenCalled();
    view.unmount();
  });
});
