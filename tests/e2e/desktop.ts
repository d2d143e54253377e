// The real desktop shell in end-to-end tests: each run gets a private desktop session
// (tests/lib/x-session.sh: its own X server, session bus and folders), so any number of runs
// can share a machine.
//
//   desktopBinary()                         $ZARNU_DESKTOP_BIN, else build/zarnu-desktop
//   runInDesktopSession(command, args)      one command in a session; its status and output
//   new DesktopSession()                    a bash in a session, driven one command at a time
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { REPO_ROOT } from './harness';

export const X_SESSION = join(REPO_ROOT, 'tests', 'lib', 'x-session.sh');

/** The shell binary: $ZARNU_DESKTOP_BIN, else build/zarnu-desktop (may not exist yet). */
export function desktopBinary(): string {
  const fromEnv = process.env.ZARNU_DESKTOP_BIN;
  return fromEnv && fromEnv.trim() ? resolve(fromEnv) : join(REPO_ROOT, 'build', 'zarnu-desktop');
}

/** Like desktopBinary(), but throws a clear error when it has not been built. */
export function requireDesktopBinary(): string {
  const bin = desktopBinary();
  if (!existsSync(bin))
    throw new Error(`zarnu-desktop not found at ${bin}: build it first or set ZARNU_DESKTOP_BIN`);
  return bin;
}

function stopSession(child: ChildProcess, graceMs = 20_000): Promise<void> {
  return new Promise((done) => {
    if (child.exitCode !== null || child.signalCode !== null) return done();
    // TERM lets the session stop what runs inside and remove its folder; KILL only if it hangs.
    child.kill('SIGTERM');
    const timer = setTimeout(() => child.kill('SIGKILL'), graceMs);
    child.once('exit', () => {
      clearTimeout(timer);
      done();
    });
  });
}

/**
 * Runs `command args...` in a private desktop session and resolves with its exit status and
 * everything it printed. A `signal` that aborts stops the session (and everything in it).
 */
export function runInDesktopSession(
  command: string,
  args: string[],
  opts: { env?: NodeJS.ProcessEnv; signal?: AbortSignal } = {},
): Promise<{ code: number; output: string }> {
  const child = spawn(X_SESSION, [command, ...args], {
    env: { ...process.env, ...opts.env },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  child.stdout?.on('data', (c: Buffer) => (output += c.toString('utf8')));
  child.stderr?.on('data', (c: Buffer) => (output += c.toString('utf8')));
  const onAbort = () => void stopSession(child);
  opts.signal?.addEventListener('abort', onAbort, { once: true });
  return new Promise((done, fail) => {
    child.once('error', fail);
    child.once('exit', (code, signal) => {
      opts.signal?.removeEventListener('abort', onAbort);
      done({ code: code ?? (signal ? 128 : 1), output });
    });
  });
}

/** A bash inside its own desktop session, driven one command line at a time. */
export class DesktopSession {
  private output = '';
  /** What everything started inside printed to standard error (the bus, portals, the shell). */
  private diagnostics = '';
  private readonly child: ChildProcess;
  private seen = 0;
  private readonly waiters = new Set<() => void>();

  constructor(env: NodeJS.ProcessEnv = {}) {
    this.child = spawn(X_SESSION, ['bash', '-s'], {
      env: { ...process.env, ...env },
      stdio: ['pipe', 'pipe', 'pipe'],
    });
    const wake = () => this.waiters.forEach((w) => w());
    this.child.stdout?.on('data', (c: Buffer) => {
      this.output += c.toString('utf8');
      wake();
    });
    this.child.stderr?.on('data', (c: Buffer) => (this.diagnostics += c.toString('utf8')));
    this.child.once('exit', wake);
    // A write after the session has ended fails in run(), not as an unhandled stream error.
    this.child.stdin?.on('error', () => {});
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
            this.waiters.delete(check);
            done({ code: Number(rest.slice(0, newline).trim()), out });
            return;
          }
        }
        if (this.child.exitCode !== null || this.child.signalCode !== null) {
          this.waiters.delete(check);
          fail(new Error(`desktop session ended:\n${this.output}\n${this.diagnostics}`));
        }
      };
      this.waiters.add(check);
      check();
    });
  }

  /** Ends the shell; the session then stops whatever still runs in it and removes its folder. */
  async close(): Promise<void> {
    if (this.child.exitCode !== null || this.child.signalCode !== null) return;
    this.child.stdin?.end('exit\n');
    await new Promise<void>((done) => {
      const timer = setTimeout(() => void stopSession(this.child).then(done), 30_000);
      this.child.once('exit', () => {
        clearTimeout(timer);
        done();
      });
    });
  }
}
