// The native drop path in the real desktop shell under Xvfb: a file dragged from another X
// client onto the window is uploaded natively, lands in the dropped items tray and travels with
// the next message. A tiny GTK drag source stands in for the file manager.
import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { REPO_ROOT, startServer, tempDir, type RunningServer } from './harness';
import { listSessions, signInAsDeveloper } from './chats-support';

function desktopBinary(): string {
  const fromEnv = process.env.ZARNU_DESKTOP_BIN;
  const bin =
    fromEnv && fromEnv.trim() ? resolve(fromEnv) : join(REPO_ROOT, 'build', 'zarnu-desktop');
  if (!existsSync(bin))
    throw new Error(`zarnu-desktop not found at ${bin}: build it first or set ZARNU_DESKTOP_BIN`);
  return bin;
}

/** A bash inside its own Xvfb display and D-Bus session, driven one command at a time. */
class DisplaySession {
  private output = '';
  /** Diagnostics of everything started inside (D-Bus, portals, the shell). */
  private diagnostics = '';
  private readonly child: ChildProcess;
  private seen = 0;

  constructor(env: NodeJS.ProcessEnv) {
    this.child = spawn(
      'xvfb-run',
      ['-a', '-s', '-screen 0 1280x1024x24 -r', 'dbus-run-session', '--', 'bash', '-s'],
      {
        env,
        stdio: ['pipe', 'pipe', 'pipe'],
      },
    );
    this.child.stdout?.on('data', (c: Buffer) => (this.output += c.toString('utf8')));
    this.child.stderr?.on('data', (c: Buffer) => (this.diagnostics += c.toString('utf8')));
  }

  /** Runs one command line; resolves with its exit status and what it printed. */
  run(command: string): Promise<{ code: number; out: string }> {
    const marker = `__end_${Date.now().toString(36)}_${Math.random().toString(36).slice(2)}__`;
    this.child.stdin?.write(`${command}\necho "${marker} $?"\n`);
    return new Promise((done, fail) => {
      const check = () => {
        const at = this.output.indexOf(marker, this.seen);
        if (at >= 0) {
          const rest = this.output.slice(at + marker.length);
          const newline = rest.indexOf('\n');
          if (newline >= 0) {
            const out = this.output.slice(this.seen, at);
            this.seen = at + marker.length + newline + 1;
            done({ code: Number(rest.slice(0, newline).trim()), out });
            return;
          }
        }
        if (this.child.exitCode !== null) {
          fail(new Error(`display session ended:\n${this.output}\n${this.diagnostics}`));
          return;
        }
        setTimeout(check, 25);
      };
      check();
    });
  }

  async close(): Promise<void> {
    if (this.child.exitCode !== null) return;
    this.child.stdin?.end('exit\n');
    await new Promise<void>((done) => {
      const timer = setTimeout(() => this.child.kill('SIGKILL'), 10_000);
      this.child.once('exit', () => {
        clearTimeout(timer);
        done();
      });
    });
  }
}

async function until<T>(
  what: string,
  probe: () => Promise<T | null | undefined | false>,
  timeoutMs = 60_000,
): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`gave up waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 250));
  }
}

let server: RunningServer;
let scratch: ReturnType<typeof tempDir>;
let display: DisplaySession;
const started: string[] = [];

beforeAll(async () => {
  server = await startServer();
  scratch = tempDir('zarnu-chats-drop-');
  const runtime = join(scratch.path, 'runtime');
  for (const dir of ['home', 'config', 'data', 'cache', 'zarnu'])
    mkdirSync(join(scratch.path, dir));
  mkdirSync(runtime);
  chmodSync(runtime, 0o700);
  const env: NodeJS.ProcessEnv = {
    ...process.env,
    HOME: join(scratch.path, 'home'),
    XDG_CONFIG_HOME: join(scratch.path, 'config'),
    XDG_DATA_HOME: join(scratch.path, 'data'),
    XDG_CACHE_HOME: join(scratch.path, 'cache'),
    XDG_RUNTIME_DIR: runtime,
    ZARNU_DATA_DIR: join(scratch.path, 'zarnu'),
    GDK_BACKEND: 'x11',
    NO_AT_BRIDGE: '1',
  };
  delete env.WAYLAND_DISPLAY;
  delete env.DBUS_SESSION_BUS_ADDRESS;
  const compiled = spawnSync(
    'sh',
    [
      '-c',
      `cc -o "$1" "$2" $(pkg-config --cflags --libs gtk+-3.0)`,
      'sh',
      join(scratch.path, 'drag-source'),
      join(REPO_ROOT, 'tests/e2e/chats-drag-source.c'),
    ],
    { encoding: 'utf8' },
  );
  if (compiled.status !== 0) throw new Error(`drag source did not compile: ${compiled.stderr}`);
  display = new DisplaySession(env);
});

afterAll(async () => {
  for (const pid of started)
    await display?.run(`kill ${pid} 2>/dev/null; wait ${pid} 2>/dev/null; true`);
  await display?.close();
  await server?.stop();
  // The document portal may keep a FUSE mount under the runtime folder for a moment.
  const runtime = join(scratch.path, 'runtime');
  await new Promise((r) => setTimeout(r, 1000));
  for (const entry of existsSync(runtime) ? readdirSync(runtime) : []) {
    spawnSync('fusermount', ['-u', join(runtime, entry)], { stdio: 'ignore' });
  }
  scratch?.remove();
});

describe('chats: native drop in the desktop shell', () => {
  it('a file dropped on the window is uploaded, held in the tray and sent with the next message', async () => {
    const api = await signInAsDeveloper(server.url);
    const [chat] = await listSessions(api);
    const dropped = join(scratch.path, 'quarterly-notes.txt');
    writeFileSync(dropped, 'Q3 revenue grew 12%.\n');

    const shell = await display.run(
      `"${desktopBinary()}" --backend "${server.url}" >"${scratch.path}/shell.log" 2>&1 & echo $!`,
    );
    started.push(shell.out.trim());
    // The client is ready once it polls the current chat's events.
    await until('the chat to load in the shell', async () =>
      server.log().includes(`GET /workspace/sessions/${chat.id}/events`),
    );

    const found = await display.run(
      `xdotool search --sync --onlyvisible --name '^Zarnu ' | head -n1`,
    );
    const win = found.out.trim();
    // Out of the way of the drag source; the shell has long finished bringing itself forward.
    await display.run(`xdotool windowmove ${win} 0 0 && xdotool windowsize ${win} 1000 760`);
    await display.run(`xdotool getwindowgeometry --sync ${win} >/dev/null 2>&1 || true`);

    const source = await display.run(
      `"${scratch.path}/drag-source" "file://${dropped}" 1100 880 >"${scratch.path}/source.log" 2>&1 & echo $!`,
    );
    started.push(source.out.trim());
    await until(
      'the drag source window',
      async () =>
        (await display.run(`grep -c ready "${scratch.path}/source.log" || true`)).out.trim() ===
        '1',
    );

    const steps = [
      'xdotool mousemove --sync 1160 940',
      'xdotool mousedown 1',
      ...[1150, 1120, 1080, 1000, 900, 760, 620, 500].map(
        (x, i) => `sleep 0.1; xdotool mousemove --sync ${x} ${940 - i * 70}`,
      ),
      'sleep 0.3; xdotool mousemove --sync 505 385',
      'sleep 0.3; xdotool mousemove --sync 510 390',
      'sleep 0.5; xdotool mouseup 1',
    ];
    for (const step of steps) await display.run(step);

    await until('the native upload', async () =>
      /POST \/workspace\/artifacts\/upload 2\d\d /.test(server.log()),
    ).catch(async (error: Error) => {
      const source = await display.run(
        `cat "${scratch.path}/source.log"; xwininfo -root -tree | grep -E 'Zarnu|drop-source'`,
      );
      const shellLog = await display.run(`tail -n 20 "${scratch.path}/shell.log"`);
      throw new Error(
        `${error.message}\ndrag source:\n${source.out}\nshell:\n${shellLog.out}\nserver:\n${server.log().slice(-1500)}`,
      );
    });

    // Hand the tray to the team: Ctrl+L focuses the composer, Ctrl+Enter sends a blank message.
    await display.run(
      `xdotool mousemove --sync 500 300 click 1; sleep 0.3; xdotool key --clearmodifiers ctrl+l; sleep 0.5; xdotool key --clearmodifiers ctrl+Return`,
    );
    const task = await until('the message with the dropped file', async () => {
      const tasks = await api.call<{ items: { inputText?: string; artifactIds?: string[] }[] }>(
        'GET',
        `/workspace/sessions/${encodeURIComponent(chat.id)}/tasks?limit=30&order=desc`,
      );
      return tasks.items.find((t) => (t.artifactIds ?? []).length > 0);
    });
    expect(task.inputText).toBe('Handle what I just dropped.');
    expect(task.artifactIds).toHaveLength(1);
  });
});
