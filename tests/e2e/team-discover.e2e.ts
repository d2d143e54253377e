// Discover, the boss brief, team growth and the Me page against a local workspace server: the
// figures are the server's, every entrance leads where it says, and the company goals survive
// a reload.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { eventually, listSessions, signInAsDeveloper, type WorkspaceClient } from './chats-support';
import { axeViolations, e2eSuite } from './harness';

const suite = e2eSuite();

const text = (page: Page, testId: string) => page.getByTestId(testId).first().textContent();
const hashOf = (page: Page) => page.evaluate(() => window.location.hash);

async function finished(api: WorkspaceClient, taskId: string, status = 'COMPLETED') {
  await eventually(
    async () => (await api.call<{ status: string }>('GET', `/workspace/tasks/${taskId}`)).status,
  ).toBe(status);
}

/** Opens a drawer through a row, checks it, and closes it with Escape. */
async function opensDrawer(page: Page, rowId: string, drawerShellId: string) {
  await page.getByTestId(rowId).click();
  await page.getByTestId(drawerShellId).waitFor({ state: 'visible' });
  await page.keyboard.press('Escape');
  await page.getByTestId(drawerShellId).waitFor({ state: 'detached' });
}

describe('discover', () => {
  it('shows what the workspace holds, and its entrances lead on', async () => {
    const server = await suite.startServer();
    const api = await signInAsDeveloper(server.url);
    const [chat] = await listSessions(api);
    // Iris drafts a document (an output), the project remembers one fact, and a task waits.
    const doc = await api.call<{ id: string }>('POST', '/workspace/tasks', {
      sessionId: chat.id,
      inputText: 'Draft the NDA for Acme',
      workPackageKind: 'doc',
    });
    await finished(api, doc.id);
    await api.call('POST', `/workspace/projects/${chat.projectId}/memory-items`, {
      title: 'Acme preference',
      content: 'Acme prefers short contracts',
    });
    const gated = await api.call<{ id: string }>('POST', '/workspace/tasks', {
      sessionId: chat.id,
      inputText: 'Send the offer to Acme',
      requireConfirmation: true,
    });
    await finished(api, gated.id, 'WAITING_APPROVAL');
    const home = await api.call<{ recentTasks: unknown[] }>('GET', '/workspace/home');

    const { page } = await suite.openApp({ locale: 'en' });
    await eventually(() => page.getByTestId('native-chat-row').count()).toBe(1);
    await page.getByTestId('native-nav-discover').click();
    await eventually(() => text(page, 'discover-open-memory')).toContain('1 remembered items');
    await eventually(() => text(page, 'discover-open-artifacts')).toContain('1 recent outputs');
    await eventually(() => text(page, 'discover-open-approvals')).toContain('1 waiting for you');
    expect(await text(page, 'discover-open-approvals-badge')).toBe('1');
    expect(await text(page, 'discover-open-growth')).toContain(
      `${home.recentTasks.length} signals today`,
    );
    expect(await text(page, 'discover-open-activity')).toContain('Send the offer to Acme');
    await eventually(() => text(page, 'discover-open-tasks')).toContain('1 moving now');
    expect(await page.getByTestId('discover-recent-report').count()).toBe(2);
    expect(await axeViolations(page), 'discover').toEqual([]);

    await opensDrawer(page, 'discover-open-memory', 'native-memory-drawer-shell');
    await opensDrawer(page, 'discover-open-artifacts', 'native-artifacts-drawer-shell');
    await page.getByTestId('discover-open-growth').click();
    await eventually(() => text(page, 'neural-today')).toContain(String(home.recentTasks.length));
    expect(await text(page, 'native-neural-drawer-shell')).toContain('Send the offer to Acme');
    expect(await axeViolations(page), 'team activity drawer').toEqual([]);
    await page.keyboard.press('Escape');

    // The boss brief: today's wins and the outputs the team really made.
    await page.evaluate(() => (window.location.hash = '#/discover/boss-brief'));
    await eventually(() => page.title()).toBe('Zarnu · Boss Brief');
    await eventually(() => text(page, 'boss-brief-outputs')).toContain(
      '1 doc · 0 commits · 0 emails drafted',
    );
    const wins = await text(page, 'boss-brief-wins');
    expect(wins).toContain('· Send the offer to Acme');
    expect(wins).toContain('· Draft the NDA for Acme');
    await page.getByRole('button', { name: 'Back' }).click();
    await eventually(() => hashOf(page)).toBe('#/discover');

    // Team growth: Iris finished one task this week; the others nothing yet.
    await page.evaluate(() => (window.location.hash = '#/discover/team-growth'));
    const row = (professionId: string, memberId: string) =>
      page.locator(
        `[data-testid="team-growth-row"][data-profession-id="${professionId}"][data-member-id="${memberId}"]`,
      );
    await eventually(() => row('contract-review', 'intake').textContent()).toContain('+1');
    expect(await row('contract-review', 'intake').textContent()).toContain('✦ Intake');
    expect(await row('contract-review', 'risk').textContent()).toContain('+0');
    expect(await row('founder', 'finance').textContent()).toContain('Still learning…');
    expect(await page.getByTestId('team-growth-row').count()).toBe(52);
  });
});

describe('me', () => {
  it('shows the account, opens every entrance, and keeps the company goals', async () => {
    const server = await suite.startServer();
    const api = await signInAsDeveloper(server.url);
    const [chat] = await listSessions(api);
    const { page } = await suite.openApp({ locale: 'en', route: 'chats' });
    await eventually(() => page.getByTestId('native-chat-row').count()).toBe(1);
    await page.getByTestId('native-nav-me').click();

    await eventually(() => text(page, 'native-me-profile-summary')).toContain('Local developer');
    expect(await text(page, 'native-me-email')).toBe('—');
    await eventually(() => text(page, 'native-me-usage')).toBe('0 AI conversations · this month');
    const stats = page.getByTestId('native-me-headline-stat');
    await eventually(() => stats.allTextContents()).toEqual([
      '1Teams',
      '4AI people',
      '0This month',
    ]);
    await eventually(() => text(page, 'native-me-open-members')).toContain('4 members');
    expect(await text(page, 'native-me-open-members')).toContain('1 group rooms');
    expect(await text(page, 'native-me-platform-runtime')).toContain('Ready');
    expect(await axeViolations(page), 'me page').toEqual([]);

    for (const [row, drawer] of [
      ['native-me-open-connectors', 'native-connectors-drawer-shell'],
      ['native-me-open-schedules', 'native-schedules-drawer-shell'],
      ['native-me-open-templates', 'native-templates-drawer-shell'],
      ['native-me-open-neural', 'native-neural-drawer-shell'],
      ['native-me-open-notifications', 'native-notifications-drawer-shell'],
      ['native-me-open-settings', 'native-settings-drawer-shell'],
      ['native-me-platform-runtime', 'native-settings-drawer-shell'],
    ]) {
      await opensDrawer(page, row, drawer);
    }

    await page.getByTestId('native-me-open-members').click();
    await eventually(() => page.getByTestId('native-member-item').allTextContents()).toEqual([
      'IIrisIntake',
      'RRexRisk',
      'SSanaSummary',
      'CConnieConfirmation',
    ]);
    expect(await text(page, 'native-members-drawer-shell')).toContain('Contract Review');
    await page.keyboard.press('Escape');

    // Company goals: edited, saved as a pinned decision, and read back after a reload.
    await page.getByTestId('native-me-open-company').click();
    const vision = page.getByTestId('native-company-vision');
    await eventually(() => vision.inputValue()).toBe('Intake · Risk · Summary · Confirmation');
    expect(await axeViolations(page), 'company goals drawer').toEqual([]);
    await vision.fill('Win the Acme deal · 拿下 Acme');
    await page.getByTestId('native-company-add-goal').click();
    await page.getByTestId('native-company-goal-title').last().fill('Sign Acme by Friday');
    await page.getByTestId('native-company-save').click();
    await eventually(() => page.getByText('Company goals saved').count()).toBe(1);
    const stored = await api.call<{ items: { content: string; pinned: boolean }[] }>(
      'GET',
      `/workspace/projects/${chat.projectId}/memory-items?q=Zarnu+company+profile&limit=20`,
    );
    expect(stored.items).toHaveLength(1);
    expect(stored.items[0].pinned).toBe(true);
    expect(JSON.parse(stored.items[0].content)).toMatchObject({
      vision: 'Win the Acme deal · 拿下 Acme',
      goals: [{ id: 'g1' }, { title: 'Sign Acme by Friday' }],
    });

    await page.reload();
    await page.getByTestId('native-me-open-company').click();
    await eventually(() => vision.inputValue()).toBe('Win the Acme deal');
    expect(await page.getByTestId('native-company-goal-title').last().inputValue()).toBe(
      'Sign Acme by Friday',
    );
    await page.getByTestId('native-titlebar-locale').click();
    await eventually(() => vision.inputValue()).toBe('拿下 Acme');
    await page.getByTestId('native-titlebar-locale').click();
    await page.keyboard.press('Escape');

    // Signing out asks first; against a local server the client signs in again by itself.
    await page.getByTestId('native-me-sign-out').click();
    await page.getByTestId('native-me-sign-out-cancel').click();
    expect(await page.getByTestId('native-me-sign-out-dialog').count()).toBe(0);
    await page.getByTestId('native-me-sign-out').click();
    await page.getByTestId('native-me-sign-out-confirm').click();
    await eventually(() => hashOf(page)).toBe('#/chats');
  });
});
