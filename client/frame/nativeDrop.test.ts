import { describe, expect, it, vi } from 'vitest';
import { createStore } from 'zustand/vanilla';
import { appStoreCreator, type AppStore, type UploadResult } from '../core';
import { applyUploadEvent, uploadNativeDrop, type NativeDropDeps } from './nativeDrop';

function harness(upload: NativeDropDeps['upload'], fields: Partial<NativeDropDeps> = {}) {
  const store = createStore<AppStore>()(appStoreCreator);
  let n = 0;
  const deps: NativeDropDeps = {
    sessionId: 's1',
    projectId: 'p1',
    progress: true,
    upload,
    makeId: () => `it_${++n}`,
    now: () => new Date('2026-01-02T03:04:05Z'),
    item: (id) => store.getState().items.find((it) => it.id === id),
    addItem: (item) => store.getState().addItem(item),
    updateItem: (id, patch) => store.getState().updateItem(id, patch),
    setUploadProgress: (id, p) => store.getState().setUploadProgress(id, p),
    invalidateArtifacts: vi.fn(),
    ...fields,
  };
  const chips = () =>
    store.getState().items.map((i) => [i.name, i.status, i.serverId ?? i.error ?? '']);
  return { store, deps, chips };
}

const uploaded = (id: string, name: string, mime = 'application/octet-stream'): UploadResult => ({
  id,
  status: 'uploaded',
  kind: 'file',
  name,
  mime,
  size: 7,
  server_id: `srv_${name}`,
  local_path: `/home/u/${name}`,
});

describe('a drop on a shell that reports progress', () => {
  it('shows each file at once, follows its bytes, and ends each file on its own', async () => {
    let finish: (results: UploadResult[]) => void = () => undefined;
    const upload = vi.fn<NativeDropDeps['upload']>(
      () => new Promise<UploadResult[]>((resolve) => (finish = resolve)),
    );
    const { store, deps, chips } = harness(upload);
    const done = uploadNativeDrop(['/home/u/big.mov', '/home/u/a.png', '/home/u/notes.txt'], deps);

    expect(upload).toHaveBeenCalledWith(
      ['/home/u/big.mov', '/home/u/a.png', '/home/u/notes.txt'],
      ['it_1', 'it_2', 'it_3'],
    );
    // Before a byte is sent: newest first, like every tray addition, each in its chat.
    expect(chips()).toEqual([
      ['notes.txt', 'uploading', ''],
      ['a.png', 'uploading', ''],
      ['big.mov', 'uploading', ''],
    ]);
    expect(store.getState().items.every((i) => i.sessionId === 's1')).toBe(true);
    expect(store.getState().uploadProgress.it_1).toEqual({ sent: 0, total: 0 });

    applyUploadEvent({ id: 'it_1', state: 'sending', sent: 1 << 20, total: 8 << 20 }, deps);
    expect(store.getState().uploadProgress.it_1).toEqual({ sent: 1 << 20, total: 8 << 20 });
    // The user cancels the big file; the shell tells so while the others go on.
    applyUploadEvent({ id: 'it_1', state: 'cancelled', sent: 2 << 20, total: 8 << 20 }, deps);
    applyUploadEvent(
      {
        id: 'it_2',
        state: 'uploaded',
        sent: 7,
        total: 7,
        result: uploaded('it_2', 'a.png', 'image/png'),
      },
      deps,
    );
    // A late report of a file that has ended changes nothing.
    applyUploadEvent({ id: 'it_1', state: 'sending', sent: 3 << 20, total: 8 << 20 }, deps);
    expect(chips()).toEqual([
      ['notes.txt', 'uploading', ''],
      ['a.png', 'uploaded', 'srv_a.png'],
      ['big.mov', 'cancelled', ''],
    ]);
    expect(store.getState().items[1].kind).toBe('image');
    expect(Object.keys(store.getState().uploadProgress)).toEqual(['it_3']);

    finish([
      {
        ...uploaded('it_1', 'big.mov'),
        status: 'cancelled',
        server_id: null,
        error: 'upload cancelled',
      },
      uploaded('it_2', 'a.png', 'image/png'),
      {
        ...uploaded('it_3', 'notes.txt'),
        status: 'failed',
        server_id: null,
        error: 'upload failed: 503',
      },
    ]);
    await done;
    expect(chips()).toEqual([
      ['notes.txt', 'failed', 'upload failed: 503'],
      ['a.png', 'uploaded', 'srv_a.png'],
      ['big.mov', 'cancelled', ''],
    ]);
    expect(store.getState().uploadProgress).toEqual({});
    expect(deps.invalidateArtifacts).toHaveBeenCalledTimes(1);
  });

  it('a call that fails as a whole marks its files failed; a file it leaves out did not upload', async () => {
    const failing = harness(async () => Promise.reject('upload failed: no HTTP client'));
    await uploadNativeDrop(['/home/u/a.txt', '/home/u/b.txt'], failing.deps);
    expect(failing.chips()).toEqual([
      ['b.txt', 'failed', 'upload failed: no HTTP client'],
      ['a.txt', 'failed', 'upload failed: no HTTP client'],
    ]);
    expect(failing.deps.invalidateArtifacts).not.toHaveBeenCalled();

    const short = harness(async () => [uploaded('it_1', 'a.txt')]);
    await uploadNativeDrop(['/home/u/a.txt', '/home/u/b.txt'], short.deps);
    expect(short.chips()).toEqual([
      ['b.txt', 'failed', 'upload failed'],
      ['a.txt', 'uploaded', 'srv_a.txt'],
    ]);
  });

  it('without a project, or on an older shell, the drop goes the original way', async () => {
    const refused = vi.fn<NativeDropDeps['upload']>(async () => {
      throw 'upload failed: no project';
    });
    const noProject = harness(refused, {
      projectId: null,
    });
    await uploadNativeDrop(['/home/u/a.txt'], noProject.deps);
    expect(refused).toHaveBeenCalledWith(['/home/u/a.txt']);
    expect(noProject.chips()).toEqual([]);

    const { kind, name, mime, size, server_id, local_path } = uploaded('', 'a.txt');
    const older = harness(async () => [{ kind, name, mime, size, server_id, local_path }], {
      progress: false,
    });
    await uploadNativeDrop(['/home/u/a.txt'], older.deps);
    expect(older.chips()).toEqual([['a.txt', 'uploaded', 'srv_a.txt']]);
  });
});
