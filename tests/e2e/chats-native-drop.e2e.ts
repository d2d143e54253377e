// The native drop path in the real desktop shell under Xvfb: a file dragged from another X
// client onto the window is uploaded natively, lands in the dropped items tray and travels with
// the next message. A tiny GTK drag source stands in for the file manager.
import { spawnSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { READY_TIMEOUT_MS, REPO_ROOT, startServer, tempDir, type RunningServer } from './harness';
import { DesktopSession, requireDesktopBinary } from './desktop';
import { listSessions, signInAsDeveloper } from './chats-support';

/** Resolves once `probe` gives a value; the limit only bounds a wait that never ends. */
async function until<T>(
  what: string,
  probe: () => Promise<T | null | undefined | false>,
  timeoutMs = READY_TIMEOUT_MS * 2,
): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`gave up waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

let server: RunningServer;
let scratch: ReturnType<typeof tempDir>;
let display: DesktopSession;
const started: string[] = [];

beforeAll(async () => {
  server = await startServer();
  scratch = tempDir('zarnu-chats-drop-');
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
  display = new DesktopSession();
});

afterAll(async () => {
  for (const pid of started)
    await display?.run(`kill ${pid} 2>/dev/null; wait ${pid} 2>/dev/null; true`);
  // The session stops whatever else still runs in it and removes its own folder.
  await display?.close();
  await server?.stop();
  scratch?.remove();
});

describe('chats: native drop in the desktop shell', () => {
  it('a file dropped on the window is uploaded, held in the tray and sent with the next message', async () => {
    const api = await signInAsDeveloper(server.url);
    const [chat] = await listSessions(api);
    const dropped = join(scratch.path, 'quarterly-notes.txt');
    writeFileSync(dropped, 'Q3 revenue grew 12%.\n');

    const logs = (await display.run('echo "$ZARNU_WORK"')).out.trim();
    const shell = await display.run(
      `"${requireDesktopBinary()}" --backend "${server.url}" >"${logs}/shell.log" 2>&1 & echo $!`,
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
      `"${scratch.path}/drag-source" "file://${dropped}" 1100 880 >"${logs}/source.log" 2>&1 & echo $!`,
    );
    started.push(source.out.trim());
    const sourceLines = async () =>
      (await display.run(`cat "${logs}/source.log"`)).out.split('\n').map((l) => l.trim());
    const sourceSaid = async (line: string) => (await sourceLines()).includes(line);
    const accepted = async () =>
      (await sourceLines()).filter((l) => l.startsWith('action ')).at(-1) === 'action copy';
    await until('the drag source window', () => sourceSaid('ready'));

    // Each step waits for the drag to get where it should: the drag has begun, then the window
    // under the pointer has accepted the file (a drop before that answer would be refused).
    await display.run('xdotool mousemove --sync 1160 940 mousedown 1');
    for (const [i, x] of [1150, 1120, 1080, 1000].entries())
      await display.run(`xdotool mousemove --sync ${x} ${940 - i * 70}`);
    await until('the drag to begin', () => sourceSaid('drag-begin'));
    for (const [i, x] of [900, 760, 620, 500].entries())
      await display.run(`xdotool mousemove --sync ${x} ${660 - i * 70}`);
    await display.run('xdotool mousemove --sync 505 385');
    await until('the window to accept the file', async () => {
      await display.run('xdotool mousemove --sync 510 390 mousemove --sync 505 385');
      return accepted();
    });
    await display.run('xdotool mouseup 1');

    await until('the native upload', async () =>
      /POST \/workspace\/artifacts\/upload 2\d\d /.test(server.log()),
    ).catch(async (error: Error) => {
      const source = await display.run(
        `cat "${logs}/source.log"; xwininfo -root -tree | grep -E 'Zarnu|drop-source'`,
      );
      const shellLog = await display.run(`tail -n 20 "${logs}/shell.log"`);
      throw new Error(
        `${error.message}\ndrag source:\n${source.out}\nshell:\n${shellLog.out}\nserver:\n${server.log().slice(-1500)}`,
      );
    });

    // Hand the tray to the team: Ctrl+L focuses the composer, Ctrl+Enter sends a blank message.
    // Nothing outside the web view shows that the keys arrived (the composer may not have the
    // focus yet on a busy machine), so they go again until the message is there.
    const taskWithFile = async () => {
      const tasks = await api.call<{ items: { inputText?: string; artifactIds?: string[] }[] }>(
        'GET',
        `/workspace/sessions/${encodeURIComponent(chat.id)}/tasks?limit=30&order=desc`,
      );
      return tasks.items.find((t) => (t.artifactIds ?? []).length > 0);
    };
    const task = await until('the message with the dropped file', async () => {
      await display.run(
        `xdotool mousemove --sync 500 300 click 1; sleep 0.3; xdotool key --clearmodifiers ctrl+l; sleep 0.5; xdotool key --clearmodifiers ctrl+Return`,
      );
      return until('the message to arrive', taskWithFile, 10_000).catch(() => undefined);
    });
    expect(task.inputText).toBe('Handle what I just dropped.');
    expect(task.artifactIds).toHaveLength(1);
  });
});
