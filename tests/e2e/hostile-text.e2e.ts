// Hostile text in every field the client shows, in the real desktop shell under Xvfb: a stand-in
// server answers with a real server's answers, their texts replaced by markup, script links,
// bidirectional and zero-width characters, a 1 MiB line, bytes that are not UTF-8, wrong types
// and deep nesting (tests/hostile). The shell loads the client from a page server on its
// development address, with a probe in front that defines the canary the hostile strings call
// and walks every screen and drawer. Nothing may run, crash, overflow the window, or link
// anywhere but http, https and mailto. The same walk then runs in Chromium, whose console shows
// what the page policy refused.
import { existsSync, readFileSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import { extname, join, normalize, sep } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  DIST_DIR,
  READY_TIMEOUT_MS,
  REPO_ROOT,
  launchBrowser,
  openApp,
  startServer,
  type RunningServer,
} from './harness';
import { DesktopSession, desktopBinary, requireDesktopBinary } from './desktop';
import { listSessions, signInAsDeveloper } from './chats-support';
import { startHostileStandIn, type HostileStandIn } from '../hostile/standIn';
import { HOSTILE_TEXTS, LONG_LINE } from '../hostile/corpus';

// The address the shell's --dev loads the client from.
const DEV_PORT = 1420;

interface Step {
  name: string;
  route?: string;
  click?: string;
  expect?: string;
  settle?: number;
}

interface Report {
  step?: string;
  failed?: string;
  drawn?: boolean;
  pageWidth?: string;
  wide?: string[];
  containers?: string[];
  links?: string[];
  handlers?: string[];
  foreign?: string[];
  canary?: string;
  done?: boolean;
  canaryCalls?: string[];
}

function pagePolicy(servers: string): string {
  return readFileSync(join(REPO_ROOT, 'shell', 'app', 'page-policy.txt'), 'utf8')
    .split('\n')
    .filter((line) => line.trim() !== '' && !line.startsWith('#'))
    .map((line) => line.replace('{servers}', servers))
    .join('; ');
}

const TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml; charset=utf-8',
  '.woff2': 'font/woff2',
  '.png': 'image/png',
};

/** dist/ with the probe in front of the client, under the shell's page policy. */
function startPageServer(
  steps: Step[],
  backend: string,
  reports: Report[],
  requests: string[],
): Promise<Server> {
  const probe = readFileSync(join(REPO_ROOT, 'tests', 'hostile', 'probe.js'));
  const base = normalize(DIST_DIR + sep);
  const server = createServer((req, res) => {
    const path = new URL(req.url ?? '/', 'http://x').pathname;
    requests.push(path);
    if (path === '/__probe/plan') {
      res.writeHead(200, { 'Content-Type': 'application/json' }).end(JSON.stringify({ steps }));
      return;
    }
    if (path === '/__probe/report') {
      let body = '';
      req.on('data', (c: Buffer) => (body += c.toString('utf8')));
      req.on('end', () => {
        reports.push(JSON.parse(body) as Report);
        res.writeHead(204).end();
      });
      return;
    }
    if (path === '/__probe.js') {
      res.writeHead(200, { 'Content-Type': TYPES['.js'] }).end(probe);
      return;
    }
    const file = normalize(join(DIST_DIR, path === '/' ? 'index.html' : path));
    if (!file.startsWith(base) || !existsSync(file)) {
      res.writeHead(404).end();
      return;
    }
    let body: Buffer | string = readFileSync(file);
    const headers: Record<string, string> = {
      'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream',
      'Cache-Control': 'no-store',
    };
    if (file.endsWith('.html')) {
      body = body.toString('utf8').replace('<head>', '<head><script src="/__probe.js"></script>');
      headers['Content-Security-Policy'] = pagePolicy(backend);
    }
    res.writeHead(200, headers).end(body);
  });
  return new Promise((done, fail) => {
    server.once('error', (error) =>
      fail(new Error(`the page server needs port ${DEV_PORT} (the shell's --dev): ${error}`)),
    );
    // Both loopbacks: "localhost" may be either.
    server.listen({ port: DEV_PORT, host: '::', ipv6Only: false }, () => done(server));
  });
}

/** What the probe saw on its walk: nothing ran, and every screen was drawn and fit the window. */
function expectSoundWalk(reports: Report[], steps: Step[]): void {
  expect(reports.filter((r) => r.canary).map((r) => r.canary)).toEqual([]);
  const findings = reports
    .filter((r) => r.step)
    .map((r) => ({
      step: r.step,
      faults: [
        ...(r.drawn ? [] : ['the app is no longer drawn']),
        ...(r.failed ? [r.failed] : []),
        ...(r.wide ?? []).map((w) => `wider than the window: ${w}`),
        ...(r.containers ?? []).map((c) => `scrolls sideways: ${c}`),
        ...(r.links ?? []).map((l) => `link: ${l.slice(0, 80)}`),
        ...(r.handlers ?? []).map((h) => `inline handler: ${h}`),
        ...(r.foreign ?? []).map((f) => `element: ${f}`),
      ],
    }));
  expect(findings.filter((f) => f.faults.length > 0)).toEqual([]);
  expect(findings.map((f) => f.step)).toEqual(steps.map((s) => s.name));
}

const present = existsSync(desktopBinary());

describe.skipIf(!present)('hostile text in the desktop shell', () => {
  let server: RunningServer;
  let standIn: HostileStandIn;
  let pages: Server;
  let display: DesktopSession;
  const reports: Report[] = [];
  const requests: string[] = [];
  const steps: Step[] = [];

  beforeAll(async () => {
    server = await startServer({ allowOrigins: [`http://localhost:${DEV_PORT}`] });
    const api = await signInAsDeveloper(server.url);
    const [chat] = await listSessions(api);
    // Something in every list: an output, a memory, an approval, a schedule and company goals.
    const task = async (body: Record<string, unknown>, until: string) => {
      const { id } = await api.call<{ id: string }>('POST', '/workspace/tasks', {
        sessionId: chat.id,
        ...body,
      });
      for (let i = 0; i < 300; i++) {
        const { status } = await api.call<{ status: string }>('GET', `/workspace/tasks/${id}`);
        if (status === until) return;
        await new Promise((r) => setTimeout(r, 100));
      }
    };
    await task({ inputText: 'Draft the NDA for Acme', workPackageKind: 'doc' }, 'SUCCESS');
    await task(
      { inputText: 'Send the offer to Acme', requireConfirmation: true },
      'WAITING_APPROVAL',
    );
    const memory = `/workspace/projects/${chat.projectId}/memory-items`;
    await api.call('POST', memory, { title: 'Acme preference', content: 'Short contracts' });
    const profile = {
      vision: 'v',
      mission: 'm',
      values: ['a'],
      priorities: [{ id: 'p1', title: 'p', status: 'now', owner: 'o' }],
      goals: [{ id: 'g1', title: 'g', metric: 'x', due: 'd' }],
    };
    await api.call('POST', memory, {
      title: 'Zarnu company profile',
      content: JSON.stringify(profile),
      summaryText: JSON.stringify(profile),
      tags: ['zarnu', 'zarnu-company-profile'],
      pinned: true,
    });
    await api.call('POST', '/schedules', {
      triggerType: 'cron',
      cronExpr: '0 9 * * *',
      promptText: 'Summarise the week',
      projectId: chat.projectId,
      sessionId: chat.id,
      enabled: true,
    });
    const agents = await api.call<{ agentId: string; sourceAgentId?: string }[]>(
      'GET',
      `/workspace/sessions/${chat.id}/session-agents`,
    );
    const member = agents[0]?.sourceAgentId || agents[0]?.agentId;

    steps.push(
      { name: 'chats', route: '#/chats', expect: 'native-chat-list' },
      { name: 'conversation', click: 'native-chat-row', expect: 'native-chat-body', settle: 4000 },
      { name: 'chat info', route: `#/sessions/${chat.id}/info`, expect: 'group-info-title' },
      { name: 'workflow', click: 'group-info-workflow', expect: 'native-workflow-drawer' },
      { name: 'team', route: '#/team', expect: 'native-team-tab-root' },
      { name: 'member', route: `#/team/${member}`, expect: 'native-member-page' },
      { name: 'discover', route: '#/discover', expect: 'discover-open-memory' },
      { name: 'memory', click: 'discover-open-memory', expect: 'native-memory-drawer' },
      {
        name: 'outputs',
        route: '#/discover',
        click: 'discover-open-artifacts',
        expect: 'native-artifacts-drawer',
      },
      {
        name: 'team growth',
        route: '#/discover',
        click: 'discover-open-growth',
        expect: 'native-neural-drawer',
      },
      { name: 'boss brief', route: '#/discover/boss-brief', expect: 'native-boss-brief' },
      { name: 'approvals', route: '#/approvals', expect: 'native-approvals-page' },
      { name: 'me', route: '#/me', expect: 'native-me-open-settings' },
      {
        name: 'goals',
        route: '#/me',
        click: 'native-me-open-company',
        expect: 'native-company-drawer',
      },
      {
        name: 'members',
        route: '#/me',
        click: 'native-me-open-members',
        expect: 'native-members-drawer',
      },
      {
        name: 'connectors',
        route: '#/me',
        click: 'native-me-open-connectors',
        expect: 'native-connectors-drawer',
      },
      {
        name: 'schedules',
        route: '#/me',
        click: 'native-me-open-schedules',
        expect: 'native-schedules-drawer',
      },
      {
        name: 'templates',
        route: '#/me',
        click: 'native-me-open-templates',
        expect: 'native-templates-drawer',
      },
      {
        name: 'settings',
        route: '#/me',
        click: 'native-me-open-settings',
        expect: 'native-settings-drawer',
      },
    );

    standIn = await startHostileStandIn(server.url);
    pages = await startPageServer(steps, standIn.origin, reports, requests);
    display = new DesktopSession();
  });

  afterAll(async () => {
    await display?.close();
    await new Promise((done) => (pages ? pages.close(done) : done(undefined)));
    await standIn?.stop();
    await server?.stop();
  });

  it('runs nothing, draws every screen within the window and links only to safe schemes', async () => {
    const logs = (await display.run('echo "$ZARNU_WORK"')).out.trim();
    const started = await display.run(
      `"${requireDesktopBinary()}" --dev --backend "${standIn.url}" >"${logs}/shell.log" 2>&1 & echo $!`,
    );
    const pid = started.out.trim();
    const deadline = Date.now() + READY_TIMEOUT_MS * 4;
    const loaded = Date.now() + READY_TIMEOUT_MS * 2;
    while (!reports.some((r) => r.done || r.step === 'sign-in') && Date.now() < deadline) {
      // A shell that never asks for the page is not waited out.
      if (requests.length === 0 && Date.now() > loaded) break;
      await new Promise((r) => setTimeout(r, 500));
    }
    const alive = await display.run(`kill -0 ${pid}`);
    const shellLog = (await display.run(`tail -n 30 "${logs}/shell.log"`)).out;
    await display.run(`kill ${pid}; wait ${pid} 2>/dev/null; true`);

    const context = `shell log:\n${shellLog}\npage requests: ${requests.slice(0, 30).join(' ')}\nreports:\n${JSON.stringify(reports, null, 1)}`;
    expect(alive.code, `the shell ended\n${context}`).toBe(0);
    expect(
      reports.find((r) => r.done),
      context,
    ).toBeDefined();
    expectSoundWalk(reports, steps);

    // Every entry of the corpus was sent in at least one field.
    const shown = standIn.shown();
    for (const { name } of [...HOSTILE_TEXTS, LONG_LINE])
      expect(shown.get(name)?.size ?? 0, name).toBeGreaterThan(0);
    // The table for the record: each entry, and in how many answer members it went.
    console.log(
      [...shown]
        .map(
          ([name, fields]) =>
            `${name}: ${fields.size} members, e.g. ${[...fields].slice(0, 4).join('; ')}`,
        )
        .join('\n'),
    );
  }, 420_000);

  it('the same walk in Chromium: nothing is refused by the page policy either', async () => {
    reports.length = 0;
    const browser = await launchBrowser();
    try {
      const { page } = await openApp(browser, {
        server: standIn,
        dist: { url: `http://localhost:${DEV_PORT}` },
        locale: 'en',
        waitFor: 'load',
      });
      const refusals: string[] = [];
      page.on('console', (m) => {
        if (m.text().includes('Content Security Policy')) refusals.push(m.text());
      });
      await expect
        .poll(() => reports.some((r) => r.done), { timeout: READY_TIMEOUT_MS * 4 })
        .toBe(true);
      expectSoundWalk(reports, steps);
      // React never made the hostile markup an element, so nothing was there to refuse.
      expect(refusals).toEqual([]);
    } finally {
      await browser.close();
    }
  }, 420_000);
});
