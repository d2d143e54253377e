// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from 'vitest';
import type { DragDropEvent, ZarnuShellBridge } from './bridgeGlobal';
import { installRecordedFetch, type RecordedFetch } from './testing/recordedFetch';

type Bridge = typeof import('./nativeBridge');

interface FakeShell extends ZarnuShellBridge {
  invoke: Mock<(name: string, args?: object) => Promise<unknown>>;
  setTitle: Mock<(title: string) => Promise<void>>;
  emit(e: DragDropEvent): void;
  listeners: number;
}

function fakeShell(): FakeShell {
  const handlers = new Set<(e: DragDropEvent) => void>();
  const shell = {
    version: '0.2.1',
    backendUrl: null,
    invoke: vi.fn<(name: string, args?: object) => Promise<unknown>>(async () => null),
    setTitle: vi.fn<(title: string) => Promise<void>>(async () => undefined),
    onDragDrop(handler: (e: DragDropEvent) => void) {
      handlers.add(handler);
      return () => handlers.delete(handler);
    },
    emit(e: DragDropEvent) {
      handlers.forEach((h) => h(e));
    },
    get listeners() {
      return handlers.size;
    },
  };
  return shell as unknown as FakeShell;
}

/** Loads the bridge afresh: desktop detection happens once, when the module loads. */
async function loadBridge(shell?: FakeShell): Promise<Bridge> {
  vi.resetModules();
  if (shell) window.__ZARNU__ = shell;
  else delete window.__ZARNU__;
  return import('./nativeBridge');
}

let net: RecordedFetch;
beforeEach(() => {
  localStorage.clear();
  net = installRecordedFetch();
});
afterEach(() => {
  net.restore();
  delete window.__ZARNU__;
  vi.restoreAllMocks();
});

describe('old Android web views', () => {
  it.each([
    ['Mozilla/5.0 (X11; Linux x86_64) Chrome/120.0', false],
    ['Mozilla/5.0 (Linux; Android 10; wv) Version/4.0 Chrome/81.0.4044.138 Mobile', false],
    ['Mozilla/5.0 (Linux; ANDROID 7) Chrome/60.0 Mobile', true],
    ['Mozilla/5.0 (Linux; Android 4.4) AppleWebKit/534 Version/4.0 Mobile', true],
    ['Mozilla/5.0 (Linux; android 4.1) AppleWebKit/534 Mobile', true],
  ])('%s -> %s', async (ua, old) => {
    const { isOldAndroidWebView } = await loadBridge();
    expect(isOldAndroidWebView(ua)).toBe(old);
  });
});

describe('in a browser', () => {
  it('offers the browser fallbacks', async () => {
    const b = await loadBridge();
    expect(b.isDesktopRuntime()).toBe(false);
    await expect(b.invokeCommand('open_url', { url: 'x' })).rejects.toThrow(/^\[shim\] open_url/);
    await expect(b.captureScreenshot()).rejects.toThrow(
      'Screenshot capture requires the desktop app',
    );

    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    await b.openExternal('https://x.test/');
    expect(open).toHaveBeenCalledWith('https://x.test/', '_blank', 'noopener,noreferrer');

    await expect(b.openExternal('file:///etc/passwd')).rejects.toThrow(/^open: refusing/);
    await expect(b.openExternal('not a url')).rejects.toThrow(/^open: refusing/);
    expect(open).toHaveBeenCalledTimes(1);

    await b.setWindowTitle('Zarnu · Chats');
    expect(document.title).toBe('Zarnu · Chats');

    const handler = vi.fn();
    const stop = await b.subscribeFileDrops(handler);
    stop();
    expect(handler).not.toHaveBeenCalled();
  });

  it('returns one placeholder per dropped path without sending anything', async () => {
    const b = await loadBridge();
    vi.spyOn(Date, 'now').mockReturnValue(1700000000000);
    expect(await b.uploadDroppedFiles(['/tmp/a.txt', 'noslash'], 'http://x', 's', 'p')).toEqual([
      {
        kind: 'file',
        name: 'a.txt',
        mime: 'application/octet-stream',
        size: 0,
        server_id: 'local_1700000000000',
        local_path: '/tmp/a.txt',
      },
      {
        kind: 'file',
        name: 'noslash',
        mime: 'application/octet-stream',
        size: 0,
        server_id: 'local_1700000000000',
        local_path: 'noslash',
      },
    ]);
    expect(net.calls).toEqual([]);
  });

  it.each([
    ['http://srv.test///', 200, { ok: true, status: 200 }],
    ['http://srv.test', 503, { ok: false, status: 503 }],
  ])('pings %s/health', async (address, status, expected) => {
    const b = await loadBridge();
    net.on('GET', '/health', { status, text: 'ignored' });
    const result = await b.pingBackend(address);
    expect(net.calls[0].url).toBe('http://srv.test/health');
    expect(result).toMatchObject(expected);
    expect(Number.isInteger(result.latency_ms)).toBe(true);
  });

  it('reports a server without answer as offline', async () => {
    const b = await loadBridge();
    net.on('GET', '/health', new TypeError('Failed to fetch'));
    expect(await b.pingBackend('http://srv.test')).toEqual({ ok: false, status: 0, latency_ms: 0 });
  });
});

describe('in the desktop shell', () => {
  it('passes commands through and their failures unchanged', async () => {
    const shell = fakeShell();
    const b = await loadBridge(shell);
    expect(b.isDesktopRuntime()).toBe(true);
    shell.invoke.mockRejectedValueOnce(
      'screenshot capture is only available on macOS in this build',
    );
    await expect(b.captureScreenshot()).rejects.toBe(
      'screenshot capture is only available on macOS in this build',
    );
    await b.openExternal('https://x.test');
    expect(shell.invoke).toHaveBeenLastCalledWith('open_url', { url: 'https://x.test' });
    await expect(b.openExternal('smb://host/share')).rejects.toThrow(/^open: refusing/);
    expect(shell.invoke).toHaveBeenCalledTimes(2);
  });

  it('uploads with the tokens read at call time', async () => {
    const shell = fakeShell();
    const b = await loadBridge(shell);
    localStorage.setItem('zarnu_auth_token', 'tok');
    await b.uploadDroppedFiles(['/a'], 'http://s', null, 'p1');
    expect(shell.invoke).toHaveBeenCalledWith('upload_drop', {
      args: {
        paths: ['/a'],
        backendUrl: 'http://s',
        sessionId: null,
        projectId: 'p1',
        authToken: 'tok',
        csrfToken: null,
      },
    });
  });

  it('pingBackend turns a failing or odd command into the offline record', async () => {
    const shell = fakeShell();
    const b = await loadBridge(shell);
    shell.invoke.mockResolvedValueOnce({ ok: true, status: 200, latency_ms: 12 });
    expect(await b.pingBackend('http://s')).toEqual({ ok: true, status: 200, latency_ms: 12 });
    expect(shell.invoke).toHaveBeenLastCalledWith('ping_backend', { url: 'http://s' });
    shell.invoke.mockRejectedValueOnce('builder error');
    expect(await b.pingBackend('::')).toEqual({ ok: false, status: 0, latency_ms: 0 });
    shell.invoke.mockResolvedValueOnce('garbage');
    expect(await b.pingBackend('http://s')).toEqual({ ok: false, status: 0, latency_ms: 0 });
  });

  it('sets the document title even when the native title fails', async () => {
    const shell = fakeShell();
    const b = await loadBridge(shell);
    shell.setTitle.mockRejectedValueOnce('no window');
    await expect(b.setWindowTitle('T2')).rejects.toBe('no window');
    expect(document.title).toBe('T2');
  });

  it('calls the drop handler only for drops, once per drop, until unsubscribed', async () => {
    const shell = fakeShell();
    const b = await loadBridge(shell);
    const handler = vi.fn();
    const stop = await b.subscribeFileDrops(handler);
    shell.emit({ type: 'enter', paths: ['/a'] });
    shell.emit({ type: 'over', paths: ['/a'] });
    shell.emit({ type: 'leave', paths: [] });
    expect(handler).not.toHaveBeenCalled();
    shell.emit({ type: 'drop', paths: ['/a', '/b', '/c'] });
    expect(handler).toHaveBeenCalledTimes(1);
    expect(handler).toHaveBeenCalledWith(['/a', '/b', '/c']);
    stop();
    expect(shell.listeners).toBe(0);
  });
});

describe('local ids and tray items', () => {
  it('makeLocalId has the prefix, time in base 36 and four random characters', async () => {
    const b = await loadBridge();
    vi.spyOn(Date, 'now').mockReturnValue(1700000000000);
    expect(b.makeLocalId()).toMatch(/^d_loyw3v28_[0-9a-z]{1,4}$/);
    expect(b.makeLocalId('it')).toMatch(/^it_loyw3v28_[0-9a-z]{1,4}$/);
  });

  it.each([
    [
      { name: 'p.png', mime: 'image/png', size: 5, server_id: 's1', local_path: '/p.png' },
      {
        kind: 'image',
        name: 'p.png',
        mime: 'image/png',
        size: 5,
        serverId: 's1',
        localPath: '/p.png',
      },
    ],
    [
      { name: 'a', mime: null },
      { kind: 'file', name: 'a' },
    ],
    [{}, { kind: 'file', name: 'file' }],
  ])('toDroppedItem(%j)', async (result, expected) => {
    const b = await loadBridge();
    const item = b.toDroppedItem(result as never);
    expect(item).toMatchObject({ ...expected, status: 'uploaded' });
    expect(item.id).toMatch(/^it_/);
    expect(item.uploadedAt).toMatch(/^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/);
    if (!('server_id' in result)) expect(item).not.toHaveProperty('serverId');
  });
});
