import { describe, expect, it, vi } from 'vitest';
import type { DroppedItem } from '../core';
import { addLinkOrNote, captureScreenshotItem, uploadFiles, type UploadDeps } from './trayFlows';
import { sendToTeam } from './sendFlow';

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

function harness(overrides: Partial<UploadDeps> = {}) {
  let items: DroppedItem[] = [];
  let n = 0;
  const announced: string[] = [];
  const deps: UploadDeps = {
    locale: 'en',
    backendUrl: 'http://server',
    currentProjectId: 'p1',
    currentSessionId: 's1',
    addItem: (item) => {
      items = [item, ...items];
    },
    updateItem: (id, patch) => {
      items = items.map((it) => (it.id === id ? { ...it, ...patch } : it));
    },
    makeId: () => `it_${++n}`,
    now: () => new Date('2026-03-07T10:00:00Z'),
    announce: (m) => announced.push(m),
    invalidateArtifacts: vi.fn(),
    workspaceHome: vi.fn(async () => ({ projects: [], sessions: [] })),
    uploadFile: vi.fn(),
    ...overrides,
  };
  return { deps, announced, items: () => items };
}

const file = (name: string, type = 'text/plain') => new File(['x'.repeat(10)], name, { type });

describe('attach bar uploads', () => {
  it('adds every file as uploading at once, newest first, then marks them uploaded', async () => {
    const uploads = [
      deferred<{ fileId: string }>(),
      deferred<{ fileId: string }>(),
      deferred<{ fileId: string }>(),
    ];
    let call = 0;
    const h = harness({ uploadFile: vi.fn(() => uploads[call++].promise) });
    const done = uploadFiles([file('a.txt'), file('b.png', 'image/png'), file('c.txt')], h.deps);
    await Promise.resolve();
    expect(h.items().map((i) => [i.name, i.status, i.kind, i.sessionId])).toEqual([
      ['c.txt', 'uploading', 'file', 's1'],
      ['b.png', 'uploading', 'image', 's1'],
      ['a.txt', 'uploading', 'file', 's1'],
    ]);
    uploads.forEach((u, i) => u.resolve({ fileId: `f${i}` }));
    await done;
    expect(h.items().map((i) => [i.status, i.serverId])).toEqual([
      ['uploaded', 'f2'],
      ['uploaded', 'f1'],
      ['uploaded', 'f0'],
    ]);
    expect(h.deps.invalidateArtifacts).toHaveBeenCalledTimes(1);
    expect(h.announced).toEqual(['Uploading 3 attachments', 'Added 3 attachments']);
  });

  it('one failure fails the batch; a slower upload that succeeds afterwards marks its own item uploaded', async () => {
    const uploads = [
      deferred<{ fileId: string }>(),
      deferred<{ fileId: string }>(),
      deferred<{ fileId: string }>(),
    ];
    let call = 0;
    const h = harness({ uploadFile: vi.fn(() => uploads[call++].promise) });
    const done = uploadFiles([file('a'), file('b'), file('c')], h.deps);
    await Promise.resolve();
    uploads[0].resolve({ fileId: 'f0' });
    uploads[1].reject(new Error('UPLOAD_FAILED_500'));
    await done;
    const byName = () =>
      Object.fromEntries(
        h.items().map((i) => [i.name, [i.status, i.serverId ?? null, i.error ?? null]]),
      );
    expect(byName()).toEqual({
      a: ['failed', 'f0', 'UPLOAD_FAILED_500'],
      b: ['failed', null, 'UPLOAD_FAILED_500'],
      c: ['failed', null, 'UPLOAD_FAILED_500'],
    });
    expect(h.announced.at(-1)).toBe('Attachment upload failed');
    uploads[2].resolve({ fileId: 'f2' });
    await new Promise((r) => setTimeout(r, 0));
    expect(byName().c).toEqual(['uploaded', 'f2', null]);
    expect(h.deps.invalidateArtifacts).not.toHaveBeenCalled();
  });

  it('finds the project of the current chat, else the first; none fails the batch', async () => {
    const home = {
      projects: [{ id: 'p-first', professionId: '', name: '', createdAt: '' }],
      sessions: [
        {
          id: 's1',
          projectId: 'p-chat',
          type: 'GROUP' as const,
          name: '',
          lastMessageAt: '',
          unreadCount: 0,
        },
      ],
    };
    const h = harness({
      currentProjectId: null,
      workspaceHome: vi.fn(async () => home),
      uploadFile: vi.fn(async () => ({ fileId: 'f' })),
    });
    await uploadFiles([file('a')], h.deps);
    expect(h.deps.uploadFile).toHaveBeenCalledWith(expect.any(File), 'p-chat', 's1');

    const none = harness({ currentProjectId: null, uploadFile: vi.fn() });
    await uploadFiles([file('a'), file('b')], none.deps);
    expect(none.items().map((i) => [i.status, i.error])).toEqual([
      ['failed', 'PROJECT_REQUIRED_FOR_UPLOAD'],
      ['failed', 'PROJECT_REQUIRED_FOR_UPLOAD'],
    ]);
    expect(none.deps.uploadFile).not.toHaveBeenCalled();
  });
});

describe('screenshots', () => {
  function shotHarness(
    capture: () => Promise<{ local_path?: string }>,
    uploadPaths = vi.fn(async () => [{ server_id: 'srv1' }]),
  ) {
    const h = harness();
    const toast = vi.fn();
    return {
      ...h,
      toast,
      uploadPaths,
      run: () => captureScreenshotItem({ ...h.deps, capture, uploadPaths, toast }),
    };
  }

  it('a captured screenshot is uploaded natively and announced', async () => {
    const s = shotHarness(
      async () => ({ local_path: '/tmp/shot.png', size: 2048 }) as { local_path: string },
    );
    await s.run();
    expect(s.items()).toMatchObject([
      {
        kind: 'screenshot',
        name: 'screenshot.png',
        mime: 'image/png',
        status: 'uploaded',
        serverId: 'srv1',
      },
    ]);
    expect(s.uploadPaths).toHaveBeenCalledWith(['/tmp/shot.png'], 'p1');
    expect(s.announced).toEqual(['Select a screenshot region', 'Screenshot added']);
  });

  it.each([
    [
      'a cancelled capture leaves no chip',
      async () => Promise.reject('User cancelled'),
      undefined,
      'info',
      'Screenshot cancelled',
      [],
    ],
    [
      'the shell reports a cancelled pick',
      async () => Promise.reject('screenshot: cancelled'),
      undefined,
      'info',
      'Screenshot cancelled',
      [],
    ],
    [
      'a desktop without a screenshot portal',
      async () => Promise.reject('screenshot: no screenshot service is available on this desktop'),
      undefined,
      'error',
      'No screenshot service is available on this desktop.',
      [],
    ],
    [
      'the portal fails',
      async () => Promise.reject('screenshot: the screenshot service failed: access denied'),
      undefined,
      'error',
      'Screenshot failed: the screenshot service failed: access denied',
      [],
    ],
    [
      'a result without a path',
      async () => ({}),
      undefined,
      'error',
      'Screenshot failed: SCREENSHOT_PATH_MISSING',
      [],
    ],
    [
      'a failed upload leaves a failed chip',
      async () => ({ local_path: '/tmp/s.png' }),
      vi.fn(async () => Promise.reject(new Error('upload failed: 500'))),
      'error',
      'Screenshot failed: upload failed: 500',
      ['failed'],
    ],
  ])('%s', async (_, capture, upload, tone, text, statuses) => {
    const s = shotHarness(capture as () => Promise<{ local_path?: string }>, upload);
    await s.run();
    expect(s.toast).toHaveBeenCalledWith(tone, text);
    expect(s.items().map((i) => i.status)).toEqual(statuses);
  });
});

describe('links and notes', () => {
  it('adds an uploaded item without server id or size', () => {
    const h = harness();
    expect(addLinkOrNote('HTTPS://Docs.Example.com/a?b', h.deps)).toBe(true);
    expect(addLinkOrNote('   ', h.deps)).toBe(false);
    expect(h.items()).toEqual([
      {
        id: 'it_1',
        kind: 'url',
        name: 'docs.example.com',
        status: 'uploaded',
        sessionId: 's1',
        uploadedAt: '2026-03-07T10:00:00.000Z',
      },
    ]);
    expect(h.announced).toEqual(['Added to dropped items']);
  });
});

describe('sending to the team', () => {
  const items: DroppedItem[] = [
    { id: 'i1', kind: 'file', name: 'a', status: 'uploaded', serverId: 'f1', uploadedAt: '' },
    { id: 'i2', kind: 'url', name: 'example.com', status: 'uploaded', uploadedAt: '' },
    { id: 'i3', kind: 'file', name: 'b', status: 'uploading', uploadedAt: '' },
  ];

  it('with no chat open it creates one, makes it current and sends the unassigned items', async () => {
    const send = vi.fn(async () => ({}));
    const makeCurrent = vi.fn();
    const chat = await sendToTeam(
      { text: '', quote: null, routed: null, workpackKind: null },
      {
        locale: 'en',
        backendUrl: 'u',
        currentSessionId: null,
        items,
        ensureSession: async () => 's-new',
        makeCurrent,
        send,
      },
    );
    expect(chat).toBe('s-new');
    expect(makeCurrent).toHaveBeenCalledWith('s-new');
    expect(send).toHaveBeenCalledWith(
      'u',
      's-new',
      expect.objectContaining({ text: 'Handle what I just dropped.', itemIds: ['f1'] }),
    );
  });

  it('a failed chat creation sends nothing', async () => {
    const send = vi.fn();
    await expect(
      sendToTeam(
        { text: 'hi', quote: null, routed: null, workpackKind: null },
        {
          locale: 'en',
          backendUrl: 'u',
          currentSessionId: null,
          items: [],
          ensureSession: async () => Promise.reject(new Error('No workspace project available')),
          makeCurrent: vi.fn(),
          send,
        },
      ),
    ).rejects.toThrow('No workspace project available');
    expect(send).not.toHaveBeenCalled();
  });
});
