// End-to-end harness: a fresh zarnu-server per suite, dist/ served over HTTP, and Debian's
// chromium driven by playwright-core. Every process started here is stopped by its handle.
//
//   startServer({ aiDelayMs, allowOrigins, host, dbPath, port, args, env })  zarnu-server on a free port
//   addUser(dbPath, email, password)     a password account in a database file (before startServer)
//   serveDist()                          dist/ over HTTP; pass its origin to allowOrigins
//   startFakeServer(handler, host)       a stand-in server for answers the real one never gives
//   launchBrowser(), openApp(browser, { server, dist, locale, theme, viewport, route, storage, waitFor,
//                                       clock })
//   axeViolations(page, excludeSelectors)  serious and critical axe-core findings
//   e2eSuite()                           the usual hooks: dist/ and a browser per file, and a
//                                        server and browser context per test, all stopped
//
// Limits: waits here and in vitest.config.ts leave room for a machine several times slower than a
// quiet one (a shared 2-core box running two copies of the suite). They bound a wait that follows
// an event; none is a pause. Tests that must wait for one of the app's timers (the 15-second
// health check, a 30-second poll) install the page clock (`clock: true`) and jump over it with
// `page.clock.fastForward(ms)` instead of waiting it out.
//
// Binaries: $ZARNU_SERVER_BIN, else build/zarnu-server. A host such as 127.0.0.2 is loopback but
// not a "local server" to the client, so nothing signs in by itself there.
import { spawn, type ChildProcess } from 'node:child_process';
import { createRequire } from 'node:module';
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createServer, type IncomingMessage, type Server, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll } from 'vitest';

export const REPO_ROOT = resolve(fileURLToPath(new URL('../..', import.meta.url)));
export const DIST_DIR = join(REPO_ROOT, 'dist');

/** The server binary: $ZARNU_SERVER_BIN, else build/zarnu-server. */
export function serverBinary(): string {
  const fromEnv = process.env.ZARNU_SERVER_BIN;
  const bin =
    fromEnv && fromEnv.trim() ? resolve(fromEnv) : join(REPO_ROOT, 'build', 'zarnu-server');
  if (!existsSync(bin)) {
    throw new Error(
      `zarnu-server not found at ${bin}: build it first (scripts/build.sh) or set ZARNU_SERVER_BIN`,
    );
  }
  return bin;
}

export interface RunningServer {
  url: string;
  port: number;
  host: string;
  /** Output the server printed so far (one line per request), for failure messages. */
  log(): string;
  stop(): Promise<void>;
}

export interface StartServerOptions {
  aiDelayMs?: number;
  allowOrigins?: string[];
  /** Listen address; any 127.x.y.z works on Linux. Default 127.0.0.1. */
  host?: string;
  /** A database file instead of --memory (kept by the caller, e.g. for `user add`). */
  dbPath?: string;
  /** Fixed port (to restart a server at the same address); default a free one. */
  port?: number;
  /** More command-line options, such as ["--clock-offset", "120"]. */
  args?: string[];
  /** Variables added to the server's environment (connector settings, say). */
  env?: Record<string, string>;
}

/** How long a started program or page may take to be ready on a busy machine. */
export const READY_TIMEOUT_MS = 60_000;

const LISTENING = /listening on (http:\/\/[^\s:]+:(\d+))/;

function waitForExit(child: ChildProcess, timeoutMs: number): Promise<void> {
  return new Promise((done) => {
    if (child.exitCode !== null || child.signalCode !== null) return done();
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
    }, timeoutMs);
    child.once('exit', () => {
      clearTimeout(timer);
      done();
    });
  });
}

export function startServer(opts: StartServerOptions = {}): Promise<RunningServer> {
  const host = opts.host ?? '127.0.0.1';
  const args = ['--host', host, '--port', String(opts.port ?? 0)];
  args.push(...(opts.dbPath ? ['--db', opts.dbPath] : ['--memory']));
  args.push('--ai-delay-ms', String(opts.aiDelayMs ?? 0));
  for (const origin of opts.allowOrigins ?? []) args.push('--allow-origin', origin);
  args.push(...(opts.args ?? []));

  const child = spawn(serverBinary(), args, {
    stdio: ['ignore', 'pipe', 'pipe'],
    env: { ...process.env, ...opts.env },
  });
  let output = '';
  return new Promise<RunningServer>((resolveStart, rejectStart) => {
    let started = false;
    const giveUp = setTimeout(() => {
      if (started) return;
      child.kill('SIGKILL');
      rejectStart(
        new Error(
          `zarnu-server did not report "listening on" within ${READY_TIMEOUT_MS / 1000} s:\n${output}`,
        ),
      );
    }, READY_TIMEOUT_MS);
    const onData = (chunk: Buffer) => {
      output += chunk.toString('utf8');
      if (started) return;
      const match = LISTENING.exec(output);
      if (!match) return;
      started = true;
      clearTimeout(giveUp);
      const url = match[1];
      const port = Number(match[2]);
      resolveStart({
        url,
        port,
        host,
        log: () => output,
        async stop() {
          if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
          await waitForExit(child, 5000);
        },
      });
    };
    child.stdout?.on('data', onData);
    child.stderr?.on('data', onData);
    child.once('error', (err) => rejectStart(err));
    child.once('exit', (code, signal) => {
      clearTimeout(giveUp);
      if (!started)
        rejectStart(
          new Error(`zarnu-server exited (${code ?? signal}) before listening:\n${output}`),
        );
    });
  });
}

/** Runs `zarnu-server user add EMAIL --db PATH` with the password on standard input. */
export function addUser(dbPath: string, email: string, password: string): Promise<void> {
  return new Promise((done, fail) => {
    const child = spawn(serverBinary(), ['user', 'add', email, '--db', dbPath], {
      stdio: ['pipe', 'pipe', 'pipe'],
    });
    let output = '';
    child.stdout?.on('data', (c: Buffer) => (output += c.toString()));
    child.stderr?.on('data', (c: Buffer) => (output += c.toString()));
    child.once('error', fail);
    child.once('exit', (code) =>
      code === 0 ? done() : fail(new Error(`user add failed (${code}): ${output}`)),
    );
    child.stdin?.end(`${password}\n`);
  });
}

/** A private temporary folder, removed by the returned cleanup. */
export function tempDir(prefix = 'zarnu-e2e-'): { path: string; remove(): void } {
  const path = mkdtempSync(join(tmpdir(), prefix));
  // Helper processes (a web view's, say) may still be writing for a moment after their parent ended.
  return {
    path,
    remove: () => rmSync(path, { recursive: true, force: true, maxRetries: 20, retryDelay: 250 }),
  };
}

const MEDIA_TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json; charset=utf-8',
  '.svg': 'image/svg+xml; charset=utf-8',
  '.txt': 'text/plain; charset=utf-8',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.woff2': 'font/woff2',
  '.map': 'application/json; charset=utf-8',
};

export interface RunningHttp {
  url: string;
  origin: string;
  port: number;
  stop(): Promise<void>;
}

function listen(server: Server, host = '127.0.0.1'): Promise<RunningHttp> {
  return new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(0, host, () => {
      const { port } = server.address() as AddressInfo;
      const origin = `http://${host}:${port}`;
      done({
        url: origin,
        origin,
        port,
        stop: () =>
          new Promise<void>((closed) => {
            server.closeAllConnections();
            server.close(() => closed());
          }),
      });
    });
  });
}

/**
 * Serves dist/ (the built client) on a free 127.0.0.1 port; `documentHeaders` are added to every
 * HTML document (a Content-Security-Policy, say).
 */
export function serveDist(
  root: string = DIST_DIR,
  documentHeaders: () => Record<string, string> = () => ({}),
): Promise<RunningHttp> {
  if (!existsSync(join(root, 'index.html'))) {
    throw new Error(`${root}/index.html not found: run "npm run build" first`);
  }
  const base = normalize(root + sep);
  const server = createServer((req, res) => {
    const pathname = decodeURIComponent(new URL(req.url ?? '/', 'http://x').pathname);
    const file = normalize(join(root, pathname === '/' ? 'index.html' : pathname));
    if (!file.startsWith(base) || !existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404, { 'Content-Type': 'text/plain; charset=utf-8' }).end('not found');
      return;
    }
    const type = MEDIA_TYPES[extname(file).toLowerCase()] ?? 'application/octet-stream';
    res.writeHead(200, {
      'Content-Type': type,
      'Cache-Control': 'no-store',
      ...(type.startsWith('text/html') ? documentHeaders() : {}),
    });
    res.end(readFileSync(file));
  });
  return listen(server);
}

export type FakeHandler = (req: IncomingMessage, res: ServerResponse, body: string) => void;

/**
 * A tiny stand-in workspace server for answers the real one never gives (such as a 401 from a
 * hosted server). Answers CORS preflights for any origin with credentials.
 */
export function startFakeServer(handler: FakeHandler, host = '127.0.0.1'): Promise<RunningHttp> {
  const server = createServer((req, res) => {
    const origin = req.headers.origin;
    if (origin) {
      res.setHeader('Access-Control-Allow-Origin', origin);
      res.setHeader('Access-Control-Allow-Credentials', 'true');
      res.setHeader('Vary', 'Origin');
    }
    if (req.method === 'OPTIONS') {
      res.setHeader('Access-Control-Allow-Methods', 'GET, POST, PATCH, PUT, DELETE, OPTIONS');
      res.setHeader(
        'Access-Control-Allow-Headers',
        req.headers['access-control-request-headers'] ??
          'Content-Type, Authorization, X-CSRF-Token',
      );
      res.writeHead(204).end();
      return;
    }
    let body = '';
    req.on('data', (c: Buffer) => (body += c.toString('utf8')));
    req.on('end', () => handler(req, res, body));
  });
  return listen(server, host);
}

export function sendJson(res: ServerResponse, status: number, body: unknown): void {
  res.writeHead(status, { 'Content-Type': 'application/json; charset=utf-8' });
  res.end(JSON.stringify(body));
}

const CHROMIUM_FLAGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

export function launchBrowser(): Promise<Browser> {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: CHROMIUM_FLAGS,
  });
}

export interface OpenAppOptions {
  server: { url: string };
  dist: { url: string };
  locale?: 'en' | 'zh';
  theme?: 'light' | 'dark';
  viewport?: { width: number; height: number };
  route?: string;
  /** Wait for the signed-in frame (default) or return as soon as the page has loaded. */
  waitFor?: 'frame' | 'load';
  /** Extra localStorage entries written on the first load only. */
  storage?: Record<string, string>;
  /**
   * Install Playwright's clock before the first load: time still flows, and the test can jump
   * over the app's timers with `page.clock.fastForward(ms)`.
   */
  clock?: boolean;
}

export interface OpenedApp {
  context: BrowserContext;
  page: Page;
}

/** The layout's main region: visible once the user is signed in. */
export const FRAME_TEST_ID = 'native-shell';

export async function openApp(browser: Browser, opts: OpenAppOptions): Promise<OpenedApp> {
  const context = await browser.newContext({
    viewport: opts.viewport ?? { width: 1280, height: 800 },
  });
  // Playwright's own 30 s for an action or a wait is short for a busy machine.
  context.setDefaultTimeout(READY_TIMEOUT_MS);
  const seed: Record<string, string> = { 'zarnu.backendUrl': opts.server.url, ...opts.storage };
  if (opts.locale) seed['zarnu.locale'] = opts.locale;
  if (opts.theme) seed['zarnu.theme'] = opts.theme;
  // Seed only the first document of the tab, so a reload shows what the app itself stored.
  await context.addInitScript((entries: Record<string, string>) => {
    if (sessionStorage.getItem('zarnu.e2e.seeded')) return;
    sessionStorage.setItem('zarnu.e2e.seeded', '1');
    for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
  }, seed);
  if (opts.clock) await context.clock.install();
  const page = await context.newPage();
  await page.goto(`${opts.dist.url}/index.html#/${(opts.route ?? 'chats').replace(/^\/+/, '')}`);
  if (opts.waitFor !== 'load') {
    await page.getByTestId(FRAME_TEST_ID).waitFor({ state: 'visible', timeout: READY_TIMEOUT_MS });
  }
  return { context, page };
}

export interface A11yViolation {
  id: string;
  impact: string;
  help: string;
  targets: string[];
}

let axeMinified: string | null = null;

/** axe-core's minified build: less than half the text the page must take in and compile. */
function axeScript(): string {
  axeMinified ??= readFileSync(
    createRequire(import.meta.url).resolve('axe-core/axe.min.js'),
    'utf8',
  );
  return axeMinified;
}

/**
 * Runs axe-core in the page and returns the serious and critical violations. `exclude` takes CSS
 * selectors of regions that belong to other screens.
 */
export async function axeViolations(page: Page, exclude: string[] = []): Promise<A11yViolation[]> {
  // Colours are only final once entry animations (drawers sliding in, toasts) have ended.
  await page.waitForFunction(() =>
    document
      .getAnimations()
      .every((a) => a.playState !== 'running' || a.effect?.getTiming().iterations === Infinity),
  );
  const loaded = await page.evaluate(() => 'axe' in window);
  if (!loaded) await page.addScriptTag({ content: axeScript() });
  return page.evaluate(async (excluded: string[]) => {
    type AxeNode = { target: unknown[] };
    type AxeResult = { id: string; impact?: string | null; help: string; nodes: AxeNode[] };
    const runner = (
      window as unknown as {
        axe: { run(ctx: unknown, opts: unknown): Promise<{ violations: AxeResult[] }> };
      }
    ).axe;
    const context = excluded.length
      ? { include: [['html']], exclude: excluded.map((s) => [s]) }
      : document;
    const { violations } = await runner.run(context, { resultTypes: ['violations'] });
    return violations
      .filter((v) => v.impact === 'serious' || v.impact === 'critical')
      .map((v) => ({
        id: v.id,
        impact: v.impact ?? '',
        help: v.help,
        targets: v.nodes.map((n) => n.target.join(' ')),
      }));
  }, exclude);
}

export interface E2eSuite {
  dist(): RunningHttp;
  browser(): Browser;
  /** The server the current test started. */
  server(): RunningServer;
  /** A fresh server for the current test that lets dist/ in; stopped after the test. */
  startServer(): Promise<RunningServer>;
  /** The app against the current test's server; its context is closed after the test. */
  openApp(opts?: Omit<OpenAppOptions, 'server' | 'dist'>): Promise<OpenedApp>;
}

/**
 * Registers the hooks of a suite whose tests each need their own server, so one test's data
 * never leaks into another's. Call it at the top level of a test file.
 */
export function e2eSuite(): E2eSuite {
  let dist: RunningHttp | null = null;
  let browser: Browser | null = null;
  let server: RunningServer | null = null;
  let context: BrowserContext | null = null;

  beforeAll(async () => {
    dist = await serveDist();
    browser = await launchBrowser();
  });

  afterEach(async () => {
    await context?.close();
    context = null;
    await server?.stop();
    server = null;
  });

  afterAll(async () => {
    await browser?.close();
    await dist?.stop();
  });

  const suite: E2eSuite = {
    dist() {
      if (!dist) throw new Error('dist/ is not served yet (call e2eSuite() at the top level)');
      return dist;
    },
    browser() {
      if (!browser)
        throw new Error('the browser is not launched yet (call e2eSuite() at the top level)');
      return browser;
    },
    server() {
      if (!server) throw new Error('this test started no server');
      return server;
    },
    async startServer() {
      server = await startServer({ allowOrigins: [suite.dist().origin] });
      return server;
    },
    async openApp(opts = {}) {
      const app = await openApp(suite.browser(), {
        ...opts,
        server: suite.server(),
        dist: suite.dist(),
      });
      context = app.context;
      return app;
    },
  };
  return suite;
}
