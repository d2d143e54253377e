// Following tasks against a real zarnu-server: the in-flight bar from send to done, the audit
// drawer with its steps, retry and continue, a browser receipt, and the recent activity panel.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { axeViolations, e2eSuite } from './harness';
import { eventually } from './chats-support';

const suite = e2eSuite();

async function open(): Promise<Page> {
  await suite.startServer();
  const app = await suite.openApp({ locale: 'en' });
  await eventually(() => app.page.getByTestId('native-chat-title').textContent()).toBe(
    'Operations command room',
  );
  return app.page;
}

async function send(page: Page, text: string) {
  const input = page.getByTestId('native-chat-input');
  await input.fill(text);
  await input.press('Control+Enter');
}

const chipStatuses = (page: Page) =>
  page
    .getByTestId('native-task-chip')
    .evaluateAll((chips) => chips.map((c) => c.getAttribute('data-status')));

describe('chats: following tasks', () => {
  it('a task runs from send to done in the bar, opens its audit trail, and is retried', async () => {
    const page = await open();
    expect(await page.getByTestId('native-task-bar').count()).toBe(0);
    await send(page, 'Draft the release notes');

    const chip = page.getByTestId('native-task-chip');
    await eventually(() => chip.count()).toBe(1);
    expect(await chip.getAttribute('title')).toBe('Draft the release notes');
    await eventually(() => chipStatuses(page), { timeout: 45_000 }).toEqual(['SUCCESS']);
    expect(await chip.getAttribute('aria-label')).toBe('Draft the release notes · SUCCESS');

    // The teammate's reply was counted as new activity while the panel was closed.
    await eventually(() => page.getByTestId('native-activity-badge').textContent()).toBe('1');
    await page.getByRole('button', { name: 'Recent activity' }).click();
    const panel = page.getByRole('region', { name: 'Recent activity' });
    await eventually(() => panel.getByTestId('native-activity-reply').count()).toBe(1);
    expect(await panel.textContent()).toContain('Draft the release notes');
    expect(await page.getByTestId('native-activity-badge').count()).toBe(0);
    await page.getByRole('button', { name: 'Hide recent activity' }).click();
    expect(await panel.count()).toBe(0);

    await chip.click();
    const popover = page.getByRole('dialog', { name: 'Task details' });
    expect(await popover.textContent()).toContain('SUCCESS');
    await page.getByTestId('native-task-audit-open').click();
    expect(await popover.count()).toBe(0);

    const drawer = page.getByTestId('native-task-audit-drawer');
    await drawer.waitFor();
    await eventually(() => drawer.getAttribute('aria-busy')).toBe('false');
    expect(await page.getByRole('dialog', { name: 'Draft the release notes' }).count()).toBe(1);
    expect(await drawer.getByTestId('task-replay-sync-summary').textContent()).toContain('Synced');
    const steps = drawer.getByTestId('native-task-trace');
    const before = await steps.count();
    expect(before).toBeGreaterThanOrEqual(4);
    expect(await steps.first().textContent()).toContain('Task started');
    expect(await steps.last().textContent()).toContain('Task completed');
    expect(await drawer.getByTestId('task-replay-output-summary').textContent()).toContain(
      'Draft the release notes',
    );
    expect(await axeViolations(page, ['[data-testid="native-main"]']), 'audit drawer').toEqual([]);
    await page.getByTestId('native-titlebar-theme').click();
    expect(await axeViolations(page, ['[data-testid="native-main"]']), 'dark audit drawer').toEqual(
      [],
    );

    await drawer.getByTestId('task-replay-retry').click();
    await page.getByTestId('native-toast').filter({ hasText: 'Task queued again' }).waitFor();
    await eventually(() => steps.count(), { timeout: 45_000 }).toBeGreaterThan(before);
    expect(await drawer.textContent()).toContain('Retry requested');
    await eventually(() => chipStatuses(page), { timeout: 45_000 }).toEqual(['SUCCESS']);

    await page.keyboard.press('Escape');
    await drawer.waitFor({ state: 'detached' });
  });

  it('a browser check shows its receipt, and both continue buttons hand text to the composer', async () => {
    const page = await open();
    await send(page, '/browser_qa Verify the login page\nPage: http://127.0.0.1:9/login');
    const chip = page.getByTestId('native-task-chip');
    await eventually(() => chipStatuses(page), { timeout: 45_000 }).toEqual(['SUCCESS']);

    await chip.click();
    await page.getByTestId('native-task-audit-open').click();
    const detail = page.getByTestId('task-replay-browser-detail');
    await detail.waitFor({ timeout: 20_000 });
    expect(await detail.textContent()).toContain('http://127.0.0.1:9/login');
    expect(await page.getByTestId('task-replay-browser-service').textContent()).toBe(
      'zarnu-browser-service',
    );
    expect(await page.getByTestId('task-replay-browser-receipt').textContent()).toContain(
      'Screenshots: 0',
    );
    expect(await page.getByTestId('task-replay-browser-open').count()).toBe(1);

    await page.getByTestId('task-replay-browser-continue').click();
    await page.getByTestId('native-task-audit-drawer').waitFor({ state: 'detached' });
    await eventually(() => page.getByTestId('native-chat-input').inputValue()).toBe(
      '/browser_qa Continue the browser QA task. Verify access, key actions, screenshots, sources, and result.\nPage: http://127.0.0.1:9/login',
    );

    await chip.click();
    await page.getByTestId('native-task-audit-open').click();
    await page.getByTestId('native-task-trace').first().waitFor();
    await page.getByTestId('task-replay-tool-continue').click();
    await eventually(() => page.getByTestId('native-chat-input').inputValue()).toBe(
      'Continue from this task result:\nPage opened, key actions checked, receipt recorded',
    );
  });
});
