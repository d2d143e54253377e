// Connecting an outside service: the drawer starts the authorization, the browser goes through
// a stand-in OAuth provider to zarnu-server's callback, and the connection verifies and goes.
import { createHash } from 'node:crypto';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser } from 'playwright-core';
import {
  axeViolations,
  launchBrowser,
  openApp,
  sendJson,
  serveDist,
  startFakeServer,
  startServer,
  type RunningHttp,
  type RunningServer,
} from './harness';
import { openDrawerFromMe, toastShown, TOASTS } from './team-support';

let dist: RunningHttp;
let provider: RunningHttp;
let server: RunningServer;
let browser: Browser;
const tokenRequests: URLSearchParams[] = [];

const base64url = (bytes: Buffer) => bytes.toString('base64url');

beforeAll(async () => {
  let challenge = '';
  provider = await startFakeServer((req, res, body) => {
    const url = new URL(req.url ?? '/', 'http://provider');
    if (req.method === 'GET' && url.pathname === '/authorize') {
      // The user consents at once: back to the app's callback with a code.
      challenge = url.searchParams.get('code_challenge') ?? '';
      const back = new URL(url.searchParams.get('redirect_uri') ?? '');
      back.searchParams.set('code', 'code-1');
      back.searchParams.set('state', url.searchParams.get('state') ?? '');
      res.writeHead(302, { Location: back.toString() }).end();
    } else if (req.method === 'POST' && url.pathname === '/token') {
      const form = new URLSearchParams(body);
      tokenRequests.push(form);
      const verifier = form.get('code_verifier') ?? '';
      const proof = base64url(createHash('sha256').update(verifier).digest());
      if (
        form.get('code') === 'code-1' &&
        form.get('client_secret') === 's3cret' &&
        proof === challenge
      ) {
        sendJson(res, 200, { access_token: 'at-1', refresh_token: 'rt-1', expires_in: 3600 });
      } else {
        sendJson(res, 400, { error: 'invalid_grant' });
      }
    } else if (url.pathname === '/userinfo' && req.headers.authorization === 'Bearer at-1') {
      sendJson(res, 200, { email: 'ada@example.test', id: 42 });
    } else {
      sendJson(res, 401, { error: 'unauthorized' });
    }
  });
  dist = await serveDist();
  server = await startServer({
    allowOrigins: [dist.origin],
    env: {
      ZARNU_CONNECTOR_GITHUB_CLIENT_ID: 'zarnu-client',
      ZARNU_CONNECTOR_GITHUB_CLIENT_SECRET: 's3cret',
      ZARNU_CONNECTOR_GITHUB_AUTHORIZE_URL: `${provider.url}/authorize`,
      ZARNU_CONNECTOR_GITHUB_TOKEN_URL: `${provider.url}/token`,
      ZARNU_CONNECTOR_GITHUB_USERINFO_URL: `${provider.url}/userinfo`,
    },
  });
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await server?.stop();
  await dist?.stop();
  await provider?.stop();
});

describe('connected tools', () => {
  it('connects GitHub through the browser, verifies it, refuses replays and removes it', async () => {
    const { context, page } = await openApp(browser, { server, dist, locale: 'en' });
    try {
      let drawer = await openDrawerFromMe(page, 'connectors');
      const github = drawer.locator(
        '[data-testid="native-connector-provider"][data-provider-id="github"]',
      );
      await expect.poll(() => github.getAttribute('data-status')).toBe('ready');
      expect(await drawer.getByTestId('native-connector-provider').count()).toBe(5);
      expect(await drawer.getByTestId('native-connectors-summary').textContent()).toBe(
        'Authorized0Configured1',
      );
      expect(await drawer.getByTestId('native-connectors-service-state').textContent()).toContain(
        'Ready. Connected sources can be verified before AI uses them.',
      );
      expect(await drawer.getByTestId('native-connector-gmail-connect').isDisabled()).toBe(true);

      // Outside the desktop shell the authorization opens in a new tab.
      const opened = context.waitForEvent('page');
      await drawer.getByTestId('native-connector-github-connect').click();
      await toastShown(page, 'Authorization opened');
      const tab = await opened;
      const message = tab.getByTestId('connector-callback-message');
      await message.waitFor({ timeout: 20_000 });
      expect(await message.textContent()).toBe(
        'GitHub is connected. You can close this page and go back to Zarnu.',
      );
      expect(await tab.locator('p[lang="zh"]').textContent()).toContain('回到 Zarnu');
      const callback = new URL(tab.url());
      expect(callback.pathname).toBe('/connectors/oauth/callback/github');
      expect(tokenRequests.at(-1)?.get('redirect_uri')).toBe(
        `${callback.origin}${callback.pathname}`,
      );

      // The same address again: the state was used up.
      const replay = await tab.goto(callback.toString());
      expect(replay?.status()).toBe(400);
      expect(await message.textContent()).toContain('already used');
      // So is a state that was tampered with.
      const state = callback.searchParams.get('state') ?? '';
      const forged = new URL(callback);
      forged.searchParams.set('state', `${state.slice(0, -1)}${state.endsWith('0') ? '1' : '0'}`);
      const refused = await fetch(forged);
      expect(refused.status).toBe(400);
      expect(await refused.text()).toContain('Start the connection again in Zarnu.');
      await tab.close();

      // The drawer reads the lists again when the app is opened afresh.
      await page.reload();
      drawer = await openDrawerFromMe(page, 'connectors');
      await expect.poll(() => github.getAttribute('data-status')).toBe('connected');
      expect(await github.textContent()).toContain('ada@example.test');
      expect(await drawer.getByTestId('native-connectors-summary').textContent()).toBe(
        'Authorized1Configured1',
      );

      expect(await axeViolations(page, TOASTS), 'connectors drawer').toEqual([]);

      await drawer.getByTestId('native-connector-github-test').click();
      await toastShown(page, 'Authorization verified: ada@example.test');

      await drawer.getByTestId('native-connector-github-disconnect').click();
      await toastShown(page, 'Disconnected');
      await expect.poll(() => github.getAttribute('data-status')).toBe('ready');
      expect(await drawer.getByTestId('native-connector-github-connect').isEnabled()).toBe(true);
    } finally {
      await context.close();
    }
  });
});
