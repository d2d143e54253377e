// The client under the page policy the desktop shell serves it with (shell/app/page-policy.txt):
// every screen and drawer works without one refusal, and a script injected into the page does
// not run and is reported on the console.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, ConsoleMessage } from 'playwright-core';
import {
  REPO_ROOT,
  launchBrowser,
  openApp,
  serveDist,
  startServer,
  type RunningHttp,
  type RunningServer,
} from './harness';
import { openDrawerFromMe } from './team-support';

/** The policy's directives, with the workspace server in place of {servers}. */
function pagePolicy(servers: string): string {
  return readFileSync(join(REPO_ROOT, 'shell', 'app', 'page-policy.txt'), 'utf8')
    .split('\n')
    .filter((line) => line.trim() !== '' && !line.startsWith('#'))
    .map((line) => line.replace('{servers}', servers))
    .join('; ');
}

let dist: RunningHttp;
let server: RunningServer | null = null;
let browser: Browser;

beforeAll(async () => {
  dist = await serveDist(undefined, () => ({
    'Content-Security-Policy': pagePolicy(server ? new URL(server.url).origin : ''),
  }));
  server = await startServer({ allowOrigins: [dist.origin] });
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await server?.stop();
  await dist?.stop();
});

const refusals = (messages: ConsoleMessage[]) =>
  messages.map((m) => m.text()).filter((text) => text.includes('Content Security Policy'));

describe('the page policy', () => {
  it('lets every screen work and refuses an injected script with a report', async () => {
    const { context, page } = await openApp(browser, { server: server!, dist, locale: 'en' });
    const messages: ConsoleMessage[] = [];
    page.on('console', (message) => messages.push(message));
    try {
      const input = page.getByTestId('native-chat-input');
      await input.fill('Summarise the contract, please');
      await input.press('Control+Enter');
      await expect
        .poll(() => page.getByTestId('native-chat-body').textContent())
        .toContain('Summarise the contract, please');
      for (const route of ['#/team', '#/discover', '#/approvals', '#/me']) {
        await page.evaluate((hash) => (window.location.hash = hash), route);
        await page.getByTestId('native-shell').waitFor();
      }
      for (const drawer of ['connectors', 'schedules', 'memory', 'artifacts'] as const)
        await openDrawerFromMe(page, drawer);
      expect(refusals(messages)).toEqual([]);

      const ran = await page.evaluate(() => {
        const injected = document.createElement('script');
        injected.textContent = 'window.__zarnuInjected = true;';
        document.body.append(injected);
        return (window as unknown as { __zarnuInjected?: boolean }).__zarnuInjected === true;
      });
      expect(ran).toBe(false);
      // "Refused to execute inline script because it violates …" in older wording.
      await expect
        .poll(() => refusals(messages).join('\n'))
        .toMatch(/inline script .*Content Security Policy directive.*script-src 'self'/);
    } finally {
      await context.close();
    }
  });
});
