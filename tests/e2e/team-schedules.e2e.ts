// A scheduled hand-off from the drawer: a malformed cron is refused with what is wrong, a
// schedule firing every minute hands its prompt to the chat, and pausing stops it. The server
// is restarted with its clock moved past the firing minute instead of waiting for it.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser } from 'playwright-core';
import {
  axeViolations,
  launchBrowser,
  openApp,
  serveDist,
  startServer,
  tempDir,
  type RunningHttp,
  type RunningServer,
} from './harness';
import { messageEntries } from './chats-support';
import { closeDrawer, openDrawerFromMe, toastShown, TOASTS } from './team-support';

let dist: RunningHttp;
let server: RunningServer | null = null;
let browser: Browser;
const data = tempDir();

beforeAll(async () => {
  dist = await serveDist();
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await server?.stop();
  await dist?.stop();
  data.remove();
});

const PROMPT = 'Check the overnight orders';

describe('scheduled tasks', () => {
  it('refuses a bad cron, fires every minute into the chat and pauses', async () => {
    const dbPath = `${data.path}/zarnu.db`;
    server = await startServer({ allowOrigins: [dist.origin], dbPath });
    const { context, page } = await openApp(browser, { server, dist, locale: 'en', theme: 'dark' });
    try {
      await expect
        .poll(() => page.getByTestId('native-chat-title').textContent())
        .toBe('Operations command room');

      const drawer = await openDrawerFromMe(page, 'schedules');
      await drawer.getByText('No schedules yet. Create one above.').waitFor();
      const prompt = drawer.getByTestId('native-schedule-create-prompt');
      const cron = drawer.getByTestId('native-schedule-create-cron');
      await prompt.fill(PROMPT);
      await cron.fill('61 * * * *');
      await drawer.getByTestId('native-schedule-create').click();
      await toastShown(
        page,
        'Create schedule failed: ApiRequestError: invalid minute field "61": use 0-59',
      );
      expect(await prompt.inputValue()).toBe(PROMPT);

      await cron.fill('* * * * *');
      await drawer.getByTestId('native-schedule-create').click();
      await expect
        .poll(() => drawer.getByTestId('native-schedule-action-receipt').textContent())
        .toBe('Scheduled handoff created');
      const card = drawer.getByTestId('native-schedule-item');
      await card.waitFor();
      expect(await card.textContent()).toContain('* * * * * · next ');
      expect(await page.getByRole('dialog').textContent()).toContain('1 active scheduled handoffs');
      expect(await prompt.inputValue()).toBe('');
      await closeDrawer(page);

      // Two minutes later for the server: the worker finds the schedule due and fires it.
      const port = server.port;
      await server.stop();
      server = await startServer({
        allowOrigins: [dist.origin],
        dbPath,
        port,
        args: ['--clock-offset', '120'],
      });
      await page.evaluate(() => (window.location.hash = '#/chats'));
      await expect
        .poll(async () => (await messageEntries(page)).some((m) => m.text.includes(PROMPT)), {
          timeout: 45_000,
        })
        .toBe(true);

      await openDrawerFromMe(page, 'schedules');
      await card.getByTestId('native-schedule-toggle').click();
      await expect
        .poll(() => drawer.getByTestId('native-schedule-action-receipt').textContent())
        .toBe('Schedule paused');
      await expect
        .poll(() => card.getByTestId('native-schedule-toggle').textContent())
        .toBe('Resume');
      expect(await card.getByTestId('native-schedule-latest-run').textContent()).toContain(
        'Latest run · TRIGGERED',
      );
      expect(await card.textContent()).not.toContain('· next');
      expect(await page.getByRole('dialog').textContent()).toContain('0 active scheduled handoffs');
      expect(await axeViolations(page, TOASTS), 'schedules drawer, dark').toEqual([]);
    } finally {
      await context.close();
    }
  });
});
