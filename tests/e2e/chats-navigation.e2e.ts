// Moving between chats: the tray clean-up, search with the kind keywords, and the narrow layout
// where the chat list is a sidebar.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { e2eSuite } from './harness';
import { eventually, listSessions, signInAsDeveloper } from './chats-support';

const suite = e2eSuite();

/** A workspace with the seeded group chat, a second group chat and a direct chat. */
async function openWithChats(viewport?: { width: number; height: number }): Promise<Page> {
  const server = await suite.startServer();
  const api = await signInAsDeveloper(server.url);
  const [seeded] = await listSessions(api);
  await api.call('POST', '/workspace/sessions', {
    projectId: seeded.projectId,
    title: 'Pricing review',
    sessionMode: 'CHAT',
  });
  await api.call('POST', '/workspace/sessions', {
    projectId: seeded.projectId,
    title: 'DM · Iris',
    sessionMode: 'CHAT',
  });
  const app = await suite.openApp({ locale: 'en', viewport });
  await eventually(() => app.page.getByTestId('native-chat-row').count()).toBe(3);
  return app.page;
}

const rowNames = (page: Page) =>
  page
    .getByTestId('native-chat-row')
    .evaluateAll((rows) => rows.map((r) => r.getAttribute('title')));
const row = (page: Page, name: string) =>
  page.getByTestId('native-chat-row').and(page.locator(`[title="${name}"]`));

describe('chats: moving between chats', () => {
  it('switching chats clears the tray of the previous chat with a toast', async () => {
    const page = await openWithChats();
    await expect
      .poll(() => page.getByTestId('native-chat-title').textContent())
      .not.toBe('Zarnu workspace');
    const before = await page.getByTestId('native-chat-title').textContent();
    await page.getByRole('button', { name: 'Add URL' }).first().click();
    await page.getByRole('textbox', { name: 'URL to add' }).fill('remember the Q3 numbers');
    await page.getByRole('textbox', { name: 'URL to add' }).press('Enter');
    await eventually(() => page.getByTestId('native-drop-item').count()).toBe(1);

    const other = (await rowNames(page)).find((n) => n !== before && n !== 'Iris') ?? '';
    await row(page, other).click();
    await eventually(() => page.getByTestId('native-chat-title').textContent()).toBe(other);
    await eventually(() => page.getByTestId('native-drop-item').count()).toBe(0);
    await expect
      .poll(() => page.getByText('Cleared attachments from the previous chat').count())
      .toBe(1);
    expect(await row(page, other).getAttribute('aria-current')).toBe('page');
  });

  it('search filters by name and by the kind keywords of the locale', async () => {
    const page = await openWithChats();
    const search = page.getByTestId('native-chat-search');
    await search.fill('pricing');
    await eventually(() => rowNames(page)).toEqual(['Pricing review']);
    await search.fill('private');
    await eventually(() => rowNames(page)).toEqual(['Iris']);
    await search.fill('task collaboration');
    await expect
      .poll(() => rowNames(page).then((n) => n.sort()))
      .toEqual(['Operations command room', 'Pricing review']);
    await search.fill('nothing like this');
    await expect
      .poll(() => page.getByTestId('native-chat-list').textContent())
      .toContain('No matching chats');
    await page.getByTestId('native-chat-search-clear').click();
    await eventually(() => page.getByTestId('native-chat-row').count()).toBe(3);
    expect(await search.evaluate((el) => el === document.activeElement)).toBe(true);

    await search.fill('iris');
    await eventually(() => page.getByTestId('native-chat-row').count()).toBe(1);
    await search.press('Escape');
    await eventually(() => search.inputValue()).toBe('');

    await page.getByTestId('native-titlebar-locale').click();
    await search.fill('群聊');
    await eventually(() => page.getByTestId('native-chat-row').count()).toBe(2);
  });

  it('on a narrow window the chat list is a sidebar shown instead of the conversation', async () => {
    const page = await openWithChats({ width: 390, height: 800 });
    const list = page.getByTestId('native-chat-list');
    const thread = page.getByTestId('native-chat-thread');
    await eventually(() => thread.isVisible()).toBe(true);
    expect(await list.isVisible()).toBe(false);

    await page.getByRole('button', { name: 'Open chats' }).click();
    await eventually(() => list.isVisible()).toBe(true);
    expect(await thread.isVisible()).toBe(false);

    await row(page, 'Pricing review').click();
    await eventually(() => thread.isVisible()).toBe(true);
    expect(await list.isVisible()).toBe(false);
    expect(await page.getByTestId('native-chat-title').textContent()).toBe('Pricing review');
  });
});
