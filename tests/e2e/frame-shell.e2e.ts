// The real desktop shell under Xvfb reaches the signed-in workspace against a local server with
// no user action: automatic sign-in, the layout, and the native window title per route.
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, chmodSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { REPO_ROOT, startServer, tempDir, type RunningServer } from './harness';

const desktopBinary = resolve(
  process.env.ZARNU_DESKTOP_BIN || join(REPO_ROOT, 'build', 'zarnu-desktop'),
);
const present = existsSync(desktopBinary);
if (!present)
  console.warn(`frame-shell: ${desktopBinary} not built; the real-shell scenario is skipped`);

function runUnderXvfb(
  script: string,
  args: string[],
  work: string,
): Promise<{ code: number; output: string }> {
  for (const dir of ['home', 'data', 'config', 'cache', 'state', 'runtime', 'app-data']) {
    mkdirSync(join(work, dir), { recursive: true });
  }
  chmodSync(join(work, 'runtime'), 0o700);
  const env: NodeJS.ProcessEnv = {
    PATH: process.env.PATH,
    HOME: join(work, 'home'),
    XDG_DATA_HOME: join(work, 'data'),
    XDG_CONFIG_HOME: join(work, 'config'),
    XDG_CACHE_HOME: join(work, 'cache'),
    XDG_STATE_HOME: join(work, 'state'),
    XDG_RUNTIME_DIR: join(work, 'runtime'),
    ZARNU_DATA_DIR: join(work, 'app-data'),
    ZARNU_WORK: work,
    GDK_BACKEND: 'x11',
    NO_AT_BRIDGE: '1',
  };
  const child = spawn(
    'xvfb-run',
    ['-a', '-s', '-screen 0 1280x1024x24 -r', 'dbus-run-session', '--', 'bash', script, ...args],
    { env, stdio: ['ignore', 'pipe', 'pipe'] },
  );
  let output = '';
  child.stdout.on('data', (c: Buffer) => (output += c.toString()));
  child.stderr.on('data', (c: Buffer) => (output += c.toString()));
  return new Promise((done) => child.once('exit', (code) => done({ code: code ?? 1, output })));
}

// WebKit's document portal may keep a FUSE mount under the runtime folder for a moment.
async function unmountLeftovers(work: string): Promise<void> {
  for (let i = 0; i < 20; i += 1) {
    const mounts = readFileSync('/proc/mounts', 'utf8')
      .split('\n')
      .map((line) => line.split(' ')[1])
      .filter((m) => m && m.startsWith(work));
    if (mounts.length === 0) return;
    await Promise.all(
      mounts.map(
        (m) =>
          new Promise((done) =>
            spawn('fusermount', ['-uz', m]).once('exit', done).once('error', done),
          ),
      ),
    );
    await new Promise((r) => setTimeout(r, 250));
  }
}

describe.skipIf(!present)('the real desktop shell', () => {
  let server: RunningServer;
  beforeAll(async () => {
    server = await startServer();
  });
  afterAll(async () => {
    await server?.stop();
  });

  it('signs in by itself and shows "Zarnu · Chats"', async () => {
    const work = tempDir('zarnu-shell-');
    try {
      const script = join(REPO_ROOT, 'tests', 'e2e', 'shell-window-title.sh');
      const { code, output } = await runUnderXvfb(
        script,
        [desktopBinary, server.url, 'Zarnu · Chats'],
        work.path,
      );
      expect(code, output).toBe(0);
      expect(output).toContain('window: Zarnu · Chats');
      // The client reached the server from the shell's own origin and signed in.
      expect(server.log()).toMatch(/POST \/auth\/login 200/);
    } finally {
      await unmountLeftovers(work.path);
      work.remove();
    }
  });
});
