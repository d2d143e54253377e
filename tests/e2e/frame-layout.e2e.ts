// The signed-in frame against a local workspace server: automatic sign-in, routes and titles,
// shortcuts, drawers, toggles that survive a reload, the backend status and accessibility.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';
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

let dist: RunningHttp;
let server: RunningServer;
let browser: Browser;

beforeAll(async () => {
  dist = await serveDist();
  server = await startServer({ allowOrigins: [dist.origin] });
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await server?.stop();
  await dist?.stop();
});

const hashOf = (page: Page) => page.evaluate(() => window.location.hash);
const storedValue = (page: Page, key: string) => page.evaluate((k) => localStorage.getItem(k), key);

describe('the frame against a local server', () => {
  it('signs in by itself and lands on the chats screen', async () => {
    const { context, page } = await openApp(browser, { server, dist, route: '' });
    try {
      await expect.poll(() => hashOf(page)).toBe('#/chats');
      await expect.poll(() => page.title()).toBe('Zarnu · Chats');
      expect(await storedValue(page, 'zarnu_auth_token')).toBeTruthy();
      expect(await page.getByTestId('native-auth-gate').count()).toBe(0);
      // The bare "#/" was replaced, not pushed: the tab's history holds only the first page.
      expect(await page.evaluate(() => window.history.length)).toBe(2);
      await expect
        .poll(() => page.getByTestId('native-nav-chats').getAttribute('aria-current'))
        .toBe('page');
    } finally {
      await context.close();
    }
  });

  it('sets the window title for every route', async () => {
    const { context, page } = await openApp(browser, { server, dist });
    try {
      const titles: [string, string][] = [
        ['/team', 'Zarnu · Team'],
        ['/team/m_1', 'Zarnu · Member'],
        ['/discover', 'Zarnu · Discover'],
        ['/discover/boss-brief', 'Zarnu · Boss Brief'],
        ['/discover/team-growth', 'Zarnu · Team Growth'],
        ['/me', 'Zarnu · Me'],
        ['/approvals', 'Zarnu · Approvals'],
        ['/sessions/s_1/info', 'Zarnu · Chat Info'],
        ['/somewhere-else', 'Zarnu · Workspace'],
        ['/chats', 'Zarnu · Chats'],
      ];
      for (const [route, title] of titles) {
        await page.evaluate((r) => (window.location.hash = r), route);
        await expect.poll(() => page.title(), { message: route }).toBe(title);
      }
    } finally {
      await context.close();
    }
  });

  it('moves between tabs with Ctrl+1…4 and opens the chat search with Ctrl+K', async () => {
    const { context, page } = await openApp(browser, { server, dist });
    try {
      const steps: [string, string, string][] = [
        ['Control+2', '#/team', 'native-nav-team'],
        ['Control+3', '#/discover', 'native-nav-discover'],
        ['Control+4', '#/me', 'native-nav-me'],
        ['Control+1', '#/chats', 'native-nav-chats'],
      ];
      for (const [keys, hash, tab] of steps) {
        await page.keyboard.press(keys);
        await expect.poll(() => hashOf(page), { message: keys }).toBe(hash);
        await expect.poll(() => page.getByTestId(tab).getAttribute('aria-current')).toBe('page');
      }

      await page.keyboard.press('Control+2');
      await expect.poll(() => hashOf(page)).toBe('#/team');
      await page.keyboard.press('Control+Alt+1');
      expect(await hashOf(page)).toBe('#/team');

      const searchRequested = page.evaluate(
        () =>
          new Promise<boolean>((resolve) =>
            window.addEventListener('zarnu:native-focus-chat-search', () => resolve(true), {
              once: true,
            }),
          ),
      );
      await page.keyboard.press('Control+k');
      expect(await searchRequested).toBe(true);
      expect(await hashOf(page)).toBe('#/chats');

      const composerRequested = page.evaluate(
        () =>
          new Promise<boolean>((resolve) =>
            window.addEventListener('zarnu:native-focus-composer', () => resolve(true), {
              once: true,
            }),
          ),
      );
      await page.keyboard.press('Control+l');
      expect(await composerRequested).toBe(true);
    } finally {
      await context.close();
    }
  });

  it('navigates with the rail and the tab bar', async () => {
    const { context, page } = await openApp(browser, { server, dist });
    try {
      // The rail on a wide window, the tab bar once the window is narrow.
      for (const viewport of [
        { width: 1280, height: 800 },
        { width: 360, height: 740 },
      ]) {
        await page.setViewportSize(viewport);
        await page.getByTestId('native-nav-discover').click();
        await expect.poll(() => hashOf(page)).toBe('#/discover');
        await expect.poll(() => page.title()).toBe('Zarnu · Discover');
        await page.getByTestId('native-nav-chats').click();
        await expect.poll(() => hashOf(page)).toBe('#/chats');
      }
    } finally {
      await context.close();
    }
  });

  it('shows every tab label whole at the default and the smallest window, in both languages', async () => {
    const { context, page } = await openApp(browser, { server, dist });
    try {
      // Each label's text against the room its tab gives it, with a tenth to spare: another
      // engine (the desktop shell's WebKit) draws the same font a little wider.
      const cut = () =>
        page.evaluate(() =>
          ['chats', 'team', 'discover', 'me'].flatMap((id) => {
            const tab = document.querySelector(`[data-testid="native-nav-${id}"]`);
            const label = [...(tab?.querySelectorAll('[aria-hidden="true"]') ?? [])].at(-1);
            if (!tab || !label) return [`${id}: no label`];
            const text = document.createRange();
            text.selectNodeContents(label);
            const needed = Math.ceil(text.getBoundingClientRect().width * 1.1);
            const room = tab.clientWidth - 2 * parseFloat(getComputedStyle(tab).paddingLeft);
            return needed > room ? [`${label.textContent} needs ${needed} of ${room}`] : [];
          }),
        );
      for (const locale of ['en', 'zh']) {
        for (const viewport of [
          { width: 1100, height: 720 },
          { width: 320, height: 560 },
        ]) {
          await page.setViewportSize(viewport);
          await page.getByTestId('native-nav-discover').waitFor();
          expect(await cut(), `${locale} ${viewport.width}×${viewport.height}`).toEqual([]);
        }
        if (locale === 'en') await page.getByTestId('native-titlebar-locale').click();
      }
    } finally {
      await context.close();
    }
  });

  it('opens drawers on any screen and closes them with Escape, the backdrop or ×', async () => {
    const { context, page } = await openApp(browser, { server, dist, route: 'me' });
    try {
      const drawer = page.getByRole('dialog', { name: 'Settings' });
      await page.getByTestId('native-me-open-settings').click();
      await drawer.waitFor();
      expect(await page.getByTestId('native-settings-drawer-shell').isVisible()).toBe(true);
      // Escape works even while a text field has the focus.
      await page.getByTestId('native-settings-backend-url').focus();
      await page.keyboard.press('Escape');
      await drawer.waitFor({ state: 'detached' });

      // The drawer is driven by the store, so it stays open across a route change.
      await page.getByTestId('native-me-open-notifications').click();
      await page.getByTestId('native-notifications-drawer-shell').waitFor();
      await page.keyboard.press('Control+1');
      await expect.poll(() => hashOf(page)).toBe('#/chats');
      expect(await page.getByTestId('native-notifications-drawer-shell').isVisible()).toBe(true);
      await expect
        .poll(() => page.getByTestId('native-notifications-drawer').textContent())
        .toContain('Nothing here. Quiet day.');
      await page.getByRole('button', { name: 'Close panel' }).click();
      await page.getByTestId('native-notifications-drawer-shell').waitFor({ state: 'detached' });

      await page.keyboard.press('Control+4');
      await page.getByTestId('native-me-open-settings').click();
      await drawer.waitFor();
      await page.mouse.click(10, 400); // the backdrop, left of the panel
      await drawer.waitFor({ state: 'detached' });
    } finally {
      await context.close();
    }
  });

  it('offers the skip link to keyboard users only, and it focuses the workspace', async () => {
    const { context, page } = await openApp(browser, { server, dist, route: 'team' });
    try {
      const skip = page.getByRole('link', { name: 'Skip to workspace' });
      const inView = () => skip.evaluate((el) => el.getBoundingClientRect().bottom > 0);
      await page.keyboard.press('Tab');
      expect(await skip.evaluate((el) => el === document.activeElement)).toBe(true);
      expect(
        await page.evaluate(() =>
          document.documentElement.classList.contains('zarnu-keyboard-nav'),
        ),
      ).toBe(true);
      expect(await inView()).toBe(true);
      await page.keyboard.press('Enter');
      expect(await page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe(
        'Current workspace',
      );
      expect(await hashOf(page)).toBe('#/team');
      await page.mouse.click(640, 400);
      expect(
        await page.evaluate(() =>
          document.documentElement.classList.contains('zarnu-keyboard-nav'),
        ),
      ).toBe(false);
    } finally {
      await context.close();
    }
  });

  it('reads each announcement, the same one twice, and ignores blank ones', async () => {
    const { context, page } = await openApp(browser, { server, dist });
    try {
      const region = page.getByTestId('native-a11y-status');
      const announce = (message: string) =>
        page.evaluate(
          (m) =>
            window.dispatchEvent(
              new CustomEvent('zarnu:native-announce', { detail: { message: m } }),
            ),
          message,
        );
      await announce('  Screenshot added  ');
      await expect.poll(() => region.textContent()).toBe('Screenshot added');
      await announce('   ');
      expect(await region.textContent()).toBe('Screenshot added');
      // The region empties before the repeat, so screen readers hear it again.
      const emptied = page.evaluate(
        () =>
          new Promise<boolean>((resolve) => {
            const el = document.querySelector('[data-testid="native-a11y-status"]');
            const seen: string[] = [];
            const observer = new MutationObserver(() => {
              seen.push(el?.textContent ?? '');
              if (seen.length >= 2) {
                observer.disconnect();
                resolve(seen[0] === '' && seen[seen.length - 1] === 'Screenshot added');
              }
            });
            if (el) observer.observe(el, { childList: true, characterData: true, subtree: true });
          }),
      );
      await announce('Screenshot added');
      expect(await emptied).toBe(true);
      expect(await region.getAttribute('aria-live')).toBe('polite');
    } finally {
      await context.close();
    }
  });

  it('shows the pending-tab page on a narrow window while a pressed tab is not yet open', async () => {
    const { context, page } = await openApp(browser, {
      server,
      dist,
      viewport: { width: 390, height: 780 },
    });
    try {
      const team = page.getByTestId('native-nav-team');
      await team.hover();
      await page.mouse.down();
      await page.getByTestId('native-team-tab-root').waitFor();
      expect(await page.getByTestId('native-team-summary').textContent()).toBe('AI Team');
      expect(await page.getByTestId('native-team-tab-root').getAttribute('aria-busy')).toBe('true');
      expect(await team.getAttribute('aria-current')).toBe('page');
      await page.mouse.up();
      await expect.poll(() => hashOf(page)).toBe('#/team');
      // The team page itself carries the same root id; only the pending one is busy.
      await page
        .locator('[data-testid="native-team-tab-root"][aria-busy="true"]')
        .waitFor({ state: 'detached' });

      // The chats tab never has one.
      await page.getByTestId('native-nav-chats').hover();
      await page.mouse.down();
      expect(await page.locator('[aria-busy="true"][data-testid$="-tab-root"]').count()).toBe(0);
      await page.mouse.up();
      await expect.poll(() => hashOf(page)).toBe('#/chats');
    } finally {
      await context.close();
    }
  });

  it('checks the sign-in again when the server address changes in the settings drawer', async () => {
    const { context, page } = await openApp(browser, { server, dist, route: 'me' });
    try {
      await page.getByTestId('native-me-open-settings').click();
      // Nothing listens there: the confirmation fails and the user is signed out.
      await page.getByTestId('native-settings-backend-url').fill('http://127.0.0.2:9');
      await page.getByTestId('native-auth-gate').waitFor();
      // The gate shows while the confirmation is still failing: wait for the sign-out itself.
      await expect
        .poll(() => page.evaluate(() => localStorage.getItem('zarnu_auth_token')))
        .toBeNull();
      expect(await page.getByTestId('native-login-api').inputValue()).toBe('http://127.0.0.2:9');
      expect(await page.evaluate(() => localStorage.getItem('zarnu.backendUrl'))).toBe(
        'http://127.0.0.2:9',
      );

      // Back to the local server: the automatic sign-in takes over again.
      await page.getByTestId('native-login-api').fill(server.url);
      await page.getByTestId('native-login-local-qa').click();
      await page.getByTestId('native-shell').waitFor();
    } finally {
      await context.close();
    }
  });

  it('keeps the theme and language across a reload', async () => {
    const { context, page } = await openApp(browser, {
      server,
      dist,
      theme: 'light',
      locale: 'en',
    });
    try {
      const isDark = () => page.evaluate(() => document.documentElement.classList.contains('dark'));
      expect(await isDark()).toBe(false);
      const themeToggle = page.getByTestId('native-titlebar-theme');
      expect(await themeToggle.textContent()).toBe('◐');
      await themeToggle.click();
      expect(await isDark()).toBe(true);
      expect(await themeToggle.textContent()).toBe('◑');

      const localeToggle = page.getByTestId('native-titlebar-locale');
      expect(await localeToggle.getAttribute('data-glyph')).toBe('EN');
      expect(await localeToggle.getAttribute('aria-label')).toBe('Switch to Chinese');
      expect(await localeToggle.getAttribute('title')).toBe('切换中文');
      await localeToggle.click();
      expect(await localeToggle.getAttribute('data-glyph')).toBe('中');
      expect(await localeToggle.getAttribute('aria-label')).toBe('切换到英文');
      expect(await localeToggle.getAttribute('title')).toBe('Switch to English');
      expect(await page.getByTestId('native-nav-chats').getAttribute('aria-label')).toBe('聊天');

      await page.reload();
      await page.getByTestId('native-shell').waitFor();
      expect(await isDark()).toBe(true);
      expect(await page.getByTestId('native-nav-team').getAttribute('aria-label')).toBe('小队');
      expect(await storedValue(page, 'zarnu.theme')).toBe('dark');
      expect(await storedValue(page, 'zarnu.locale')).toBe('zh');

      // The settings drawer holds the same two choices.
      await page.keyboard.press('Control+4');
      await page.getByTestId('native-me-open-settings').click();
      await page.getByTestId('native-settings-theme').getByRole('radio', { name: '浅色' }).click();
      expect(await isDark()).toBe(false);
      await page
        .getByTestId('native-settings-locale')
        .getByRole('radio', { name: 'English' })
        .click();
      expect(await page.getByTestId('native-settings-drawer-title').textContent()).toBe('Settings');
    } finally {
      await context.close();
    }
  });

  it('holds together on a 320 px wide window', async () => {
    const { context, page } = await openApp(browser, {
      server,
      dist,
      viewport: { width: 320, height: 640 },
    });
    try {
      for (const route of ['#/chats', '#/team', '#/me']) {
        await page.evaluate((r) => (window.location.hash = r), route);
        await page.getByTestId('native-nav-me').waitFor();
        const overflow = await page.evaluate(
          () => document.documentElement.scrollWidth - window.innerWidth,
        );
        expect(overflow, route).toBeLessThanOrEqual(0);
      }
      expect(await page.getByTestId('native-nav-team').isVisible()).toBe(true);
    } finally {
      await context.close();
    }
  });

  it('has no serious accessibility violations in the frame and its drawers', async () => {
    // One window for both themes: the theme toggle restyles it in place.
    const { context, page } = await openApp(browser, { server, dist, route: 'me', theme: 'light' });
    try {
      await expect
        .poll(() => page.getByTestId('native-backend-status').getAttribute('data-online'))
        .toBe('true');
      for (const theme of ['light', 'dark'] as const) {
        if (theme === 'dark') {
          await page.getByTestId('native-titlebar-theme').click();
          await page.keyboard.press('Control+4');
          await expect.poll(() => hashOf(page)).toBe('#/me');
        }
        expect(await page.evaluate(() => document.documentElement.classList.contains('dark'))).toBe(
          theme === 'dark',
        );
        expect(await axeViolations(page), `${theme} me page`).toEqual([]);
        await page.getByTestId('native-me-open-settings').click();
        await page.getByTestId('native-settings-drawer-shell').waitFor();
        expect(await axeViolations(page), `${theme} settings drawer`).toEqual([]);
        await page.keyboard.press('Escape');
        await page.getByTestId('native-settings-drawer-shell').waitFor({ state: 'detached' });
        // The chats screen is checked by its own suite; here only the frame around it.
        await page.keyboard.press('Control+1');
        await expect.poll(() => hashOf(page)).toBe('#/chats');
        expect(
          await axeViolations(page, ['[data-testid="native-main"]']),
          `${theme} frame`,
        ).toEqual([]);
      }
    } finally {
      await context.close();
    }
  });
});

describe('the backend status', () => {
  // Retried once: in about one run of five here the status stays offline after the server is
  // back (the page's clock is faked while the stream's heartbeats come in real time); a fault
  // that shows every time still fails.
  it(
    'goes "Offline" when the server stops answering and back online when it answers again',
    {
      retry: 1,
    },
    async () => {
      const { context, page } = await openApp(browser, { server, dist, clock: true });
      try {
        const status = page.getByTestId('native-backend-status');
        await expect.poll(() => status.getAttribute('data-online')).toBe('true');
        expect(await status.textContent()).toMatch(/^Online · \d+ms$/);
        expect(await status.getAttribute('aria-label')).toMatch(
          /^Backend online, \d+ milliseconds$/,
        );

        // Every request to the server is refused, as once it has stopped, and its live stream
        // says nothing more: after 45 s of silence it counts as dropped, the checks are back at
        // their 15 s, and the next one finds the server gone.
        await context.route(`${server.url}/**`, (route) => route.abort('connectionrefused'));
        await page.clock.fastForward(45_000);
        await page.clock.fastForward(15_000);
        await expect.poll(() => status.getAttribute('data-online')).toBe('false');
        expect(await status.textContent()).toBe('Offline');
        expect(await status.getAttribute('aria-label')).toBe('Backend offline');

        await context.unrouteAll();
        await page.clock.fastForward(15_000);
        await expect.poll(() => status.getAttribute('data-online')).toBe('true');
      } finally {
        await context.close();
      }
    },
  );
});

describe('notifications', () => {
  it('counts pending approvals on the chats tab and lists them in the drawer', async () => {
    const pending = Array.from({ length: 150 }, (_, i) => ({
      id: `a${i}`,
      status: 'PENDING',
      summary: `Approve step ${i}`,
      context: i === 0 ? 'Sends the contract to the client' : undefined,
      createdAt: '2026-12-16T09:30:00Z',
    }));
    const fake = await startFakeServer((req, res) => {
      const url = req.url ?? '';
      if (url === '/health') return sendJson(res, 200, { success: true, data: { ok: true } });
      if (url === '/auth/me') return sendJson(res, 200, { success: true, data: { id: 'u1' } });
      if (url.startsWith('/workspace/projects/p1/action-approvals')) {
        return sendJson(res, 200, {
          success: true,
          data: { items: [...pending, { id: 'done', status: 'APPROVED' }] },
        });
      }
      if (url.startsWith('/workspace/projects')) {
        return sendJson(res, 200, { success: true, data: { items: [{ id: 'p1', name: 'Ops' }] } });
      }
      sendJson(res, 200, { success: true, data: { items: [] } });
    }, '127.0.0.2');
    const { context, page } = await openApp(browser, {
      server: { url: fake.url },
      dist,
      locale: 'en',
      route: 'me',
      storage: { zarnu_auth_token: 'tok', zarnu_csrf_token: 'csrf' },
    });
    try {
      const badge = page.getByTestId('native-nav-badge');
      await badge.waitFor();
      expect(await badge.getAttribute('data-count')).toBe('150');
      expect(await badge.locator('[data-glyph]').getAttribute('data-glyph')).toBe('99+');
      expect(await badge.textContent()).toBe('150 unread');
      await page.getByTestId('native-me-open-notifications').click();
      const items = page.getByTestId('native-notification-item');
      await expect.poll(() => items.count()).toBe(150);
      expect(await items.first().textContent()).toContain('Approve step 0');
      expect(await items.first().textContent()).toContain('Sends the contract to the client');
      expect(await items.first().getAttribute('data-read')).toBe('false');
      expect(await axeViolations(page), 'notifications drawer').toEqual([]);
    } finally {
      await context.close();
      await fake.stop();
    }
  });
});
