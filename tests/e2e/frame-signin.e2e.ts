// Sign-in against servers that are not on this machine's "local" names: the password form and
// its error texts, sign-out, and a hosted server that rejects the token.
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import {
  addUser,
  axeViolations,
  launchBrowser,
  openApp,
  sendJson,
  serveDist,
  startFakeServer,
  startServer,
  tempDir,
  type RunningHttp,
  type RunningServer,
} from './harness';

// 127.0.0.2 is loopback too, but not one of the names the client treats as a local server,
// so no automatic sign-in happens there.
const REMOTE_HOST = '127.0.0.2';

let dist: RunningHttp;
let server: RunningServer;
let browser: Browser;
let dir: { path: string; remove(): void };

beforeAll(async () => {
  dist = await serveDist();
  dir = tempDir();
  const db = join(dir.path, 'workspace.db');
  await addUser(db, 'ada@example.com', 'correct horse battery');
  await addUser(db, 'bob@example.com', 'bobs secret');
  server = await startServer({ host: REMOTE_HOST, dbPath: db, allowOrigins: [dist.origin] });
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await server?.stop();
  await dist?.stop();
  dir?.remove();
});

const errorBox = (page: Page) => page.getByTestId('native-login-error');

async function openSignIn(
  opts: { locale?: 'en' | 'zh'; storage?: Record<string, string>; url?: string } = {},
) {
  const opened = await openApp(browser, {
    server: { url: opts.url ?? server.url },
    dist,
    locale: opts.locale ?? 'en',
    theme: 'light',
    storage: opts.storage,
    waitFor: 'load',
  });
  await opened.page.getByTestId('native-auth-gate').waitFor();
  return opened;
}

async function submit(page: Page, email: string, password: string) {
  await page.getByTestId('native-login-email').fill(email);
  await page.getByTestId('native-login-password').fill(password);
  await page.getByTestId('native-login-submit').click();
}

describe('the password form', () => {
  it('says what is missing before asking the server', async () => {
    const { context, page } = await openSignIn();
    try {
      const api = page.getByTestId('native-login-api');
      expect(await api.inputValue()).toBe(server.url);
      expect(await page.getByTestId('native-login-local-qa').count()).toBe(0);

      await api.fill('  ');
      await page.getByTestId('native-login-submit').click();
      expect(await errorBox(page).textContent()).toBe('Enter an API URL first.');

      await api.fill(server.url);
      await page.getByTestId('native-login-email').fill('ada@example.com');
      await page.getByTestId('native-login-submit').click();
      expect(await errorBox(page).textContent()).toBe('Enter email and password.');

      // A local address brings the local QA button at once.
      await api.fill('http://127.0.0.1:8080');
      await page.getByTestId('native-login-local-qa').waitFor();
      await api.fill(server.url);
      await page.getByTestId('native-login-local-qa').waitFor({ state: 'detached' });

      expect(await axeViolations(page), 'sign-in screen').toEqual([]);
    } finally {
      await context.close();
    }
  });

  it('shows a wrong password, then the lock after repeated failures, in the current language', async () => {
    const { context, page } = await openSignIn();
    try {
      await submit(page, 'bob@example.com', 'not it');
      await expect.poll(() => errorBox(page).textContent()).toBe('Email or password is incorrect.');
      // The fields keep what was typed.
      expect(await page.getByTestId('native-login-email').inputValue()).toBe('bob@example.com');

      const locked = 'Too many failed attempts. Try again later.';
      for (let attempt = 2; attempt <= 6; attempt += 1) {
        await page.getByTestId('native-login-submit').click();
        await expect.poll(() => page.getByTestId('native-login-submit').isEnabled()).toBe(true);
        if ((await errorBox(page).textContent()) === locked) break;
      }
      expect(await errorBox(page).textContent()).toBe(locked);

      // Chinese: the language button on the card, then the same refusal again.
      const localeButton = page.getByRole('button', { name: 'Switch to Chinese' });
      expect(await localeButton.getAttribute('data-glyph')).toBe('中');
      await localeButton.click();
      await page.getByTestId('native-login-submit').click();
      await expect.poll(() => errorBox(page).textContent()).toBe('登录失败次数过多，请稍后再试。');
      expect(await page.getByTestId('native-login-submit').textContent()).toBe('进入工作台');
    } finally {
      await context.close();
    }
  });

  it('signs in with a password, signs out from the settings drawer, and keeps the drawer open', async () => {
    const { context, page } = await openSignIn();
    try {
      await submit(page, '  Ada@Example.com ', 'correct horse battery');
      await page.getByTestId('native-shell').waitFor();
      await expect.poll(() => page.title()).toBe('Zarnu · Chats');

      await page.keyboard.press('Control+4');
      await page.getByTestId('native-me-open-settings').click();
      await page.getByTestId('native-settings-sign-out').click();
      await page.getByTestId('native-auth-gate').waitFor();
      await expect
        .poll(() => page.getByTestId('native-toast').allTextContents())
        .toContain('Signed out');
      expect(await page.evaluate(() => localStorage.getItem('zarnu_auth_token'))).toBeNull();
      expect(await errorBox(page).count()).toBe(0);

      await submit(page, 'ada@example.com', 'correct horse battery');
      await page.getByTestId('native-shell').waitFor();
      expect(await page.getByTestId('native-settings-drawer-shell').isVisible()).toBe(true);
    } finally {
      await context.close();
    }
  });
});

describe('a hosted server that rejects the token', () => {
  it('sends a stored token it refuses back to the form, with no error text', async () => {
    const requests: string[] = [];
    const fake = await startFakeServer((req, res) => {
      requests.push(`${req.method} ${req.url}`);
      if (req.url === '/health') return sendJson(res, 200, { success: true, data: { ok: true } });
      sendJson(res, 401, { success: false, error: 'UNAUTHORIZED', message: 'token expired' });
    }, REMOTE_HOST);
    const { context, page } = await openSignIn({
      url: fake.url,
      storage: { zarnu_auth_token: 'stale' },
    });
    try {
      expect(requests).toContain('GET /auth/me');
      expect(await errorBox(page).count()).toBe(0);
      expect(await page.evaluate(() => localStorage.getItem('zarnu_auth_token'))).toBeNull();
    } finally {
      await context.close();
      await fake.stop();
    }
  });

  it('returns to the form when a request made in the workspace gets a 401', async () => {
    const workspaceCalls: string[] = [];
    const fake = await startFakeServer((req, res) => {
      const url = req.url ?? '';
      if (url === '/auth/me')
        return sendJson(res, 200, { success: true, data: { id: 'u1', email: 'ada@example.com' } });
      if (url === '/health') return sendJson(res, 200, { success: true, data: { ok: true } });
      workspaceCalls.push(url);
      sendJson(res, 401, { success: false, error: 'UNAUTHORIZED' });
    }, REMOTE_HOST);
    const { context, page } = await openApp(browser, {
      server: { url: fake.url },
      dist,
      locale: 'en',
      storage: { zarnu_auth_token: 'was-valid', zarnu_csrf_token: 'csrf' },
      waitFor: 'load',
    });
    try {
      await page.getByTestId('native-auth-gate').waitFor();
      // The workspace was shown (only it reads /workspace/...) before the 401 signed the user out.
      expect(workspaceCalls.length).toBeGreaterThan(0);
      expect(await errorBox(page).count()).toBe(0);
      expect(await page.evaluate(() => localStorage.getItem('zarnu_auth_token'))).toBeNull();
    } finally {
      await context.close();
      await fake.stop();
    }
  });
});

describe('web mode', () => {
  it('"?mode=web" hands the window over to the web client without a history entry', async () => {
    const context = await browser.newContext();
    try {
      const page = await context.newPage();
      // Nothing outside this machine exists: the web client is answered here.
      await context.route(/^https:\/\//, (route) =>
        route.fulfill({
          contentType: 'text/html; charset=utf-8',
          body: '<!doctype html><title>Web IM</title>',
        }),
      );
      await page.goto(
        `${dist.url}/index.html?mode=web&webUrl=https%3A%2F%2Fim.zarnu.example#/chats`,
      );
      await page.waitForURL('https://im.zarnu.example/workspace');
      expect(await page.title()).toBe('Web IM');
      expect(await page.evaluate(() => window.history.length)).toBe(2);
    } finally {
      await context.close();
    }
  });
});
