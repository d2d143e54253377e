// Assembling a group chat's AI team from the team page, against a real zarnu-server: one search
// narrows all three lists, a catalogue AI joins the chat, and a task handed through the prefilled
// mention is answered by that AI.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { axeViolations, e2eSuite } from './harness';
import { eventually, messageEntries, signInAsDeveloper } from './chats-support';

const suite = e2eSuite();

const rowNames = (page: Page, testId: string) =>
  page.getByTestId(testId).evaluateAll((rows) => rows.map((r) => r.getAttribute('data-name')));
const catalogNames = (page: Page) =>
  page
    .getByTestId('native-catalog-agent')
    .evaluateAll((rows) => rows.map((r) => r.getAttribute('data-agent-name')));
const toasts = (page: Page) => page.getByTestId('native-toast').allTextContents();

describe('team page: assembling the AI team of a group chat', () => {
  it('searches three lists, adds a catalogue AI and hands it a task through a mention', async () => {
    const server = await suite.startServer();
    // Two AI from other chats of the workspace: direct chats with catalogue agents.
    const api = await signInAsDeveloper(server.url);
    for (const [memberId, name, roleTitle] of [
      ['rory-risk', 'Rory', 'Risk Signal'],
      ['sales-prospector', 'Penny', 'Prospect researcher'],
    ]) {
      await api.call('POST', '/workspace/direct-session', {
        memberId,
        name,
        roleTitle,
        responsibility: roleTitle,
      });
    }
    const { page } = await suite.openApp({ locale: 'en', route: 'team' });

    await eventually(() => page.getByTestId('native-team-target-group').textContent()).toBe(
      'Target group · Operations command room',
    );
    await eventually(() => rowNames(page, 'native-current-agent')).toEqual([
      'Iris',
      'Rex',
      'Sana',
      'Connie',
    ]);
    await eventually(async () => (await rowNames(page, 'native-workspace-member')).sort()).toEqual([
      'Penny',
      'Rory',
    ]);
    await eventually(() => page.getByTestId('native-catalog-agent').count()).toBe(12);
    expect(await page.getByTestId('native-team-catalog-load-more').textContent()).toBe(
      'Show more · 6 remaining',
    );
    expect(await page.getByTestId('native-team-summary').textContent()).toMatch(
      /^\d+ joined · 18 addable · 4 in this chat$/,
    );
    expect(await axeViolations(page)).toEqual([]);

    // One query narrows all three lists; a query nothing matches says so.
    const search = page.getByTestId('native-team-library-search');
    await search.fill('risk');
    await eventually(() => rowNames(page, 'native-current-agent')).toEqual(['Rex']);
    expect(await rowNames(page, 'native-workspace-member')).toEqual(['Rory']);
    expect(await catalogNames(page)).toEqual(['Rex', 'Ada']);
    expect(await page.getByTestId('native-team-summary').textContent()).toMatch(/^4 matches · /);
    await search.fill('nothing like this');
    await eventually(() => page.getByText('No AI matched').count()).toBe(1);
    await page.getByRole('button', { name: 'Clear search' }).click();
    await eventually(() => page.getByTestId('native-catalog-agent').count()).toBe(12);

    // A catalogue AI joins the target group.
    await search.fill('closer');
    const cole = page.locator('[data-testid="native-catalog-agent"][data-agent-name="Cole"]');
    await cole.getByTestId('native-catalog-agent-add').click();
    await eventually(() => toasts(page)).toContain('Cole joined this chat');
    await eventually(() => cole.getByTestId('native-catalog-agent-add').textContent()).toBe(
      'In chat',
    );
    expect(await cole.getByTestId('native-catalog-agent-add').isDisabled()).toBe(true);
    await search.fill('');
    await eventually(() => rowNames(page, 'native-current-agent')).toContain('Cole');

    // The chat's members include it: the mention picker offers it at once.
    await page.getByTestId('native-nav-chats').click();
    const input = page.getByTestId('native-chat-input');
    await eventually(() => page.getByTestId('native-chat-title').textContent()).toBe(
      'Operations command room',
    );
    await input.fill('@');
    await eventually(() =>
      page.getByTestId('native-mention-picker-item').allTextContents(),
    ).toContainEqual(expect.stringContaining('Cole'));
    await input.fill('');

    // "Task" prefills the mention in the composer; the message is answered by Cole.
    await page.getByTestId('native-nav-team').click();
    const coleRow = page.locator('[data-testid="native-current-agent"][data-name="Cole"]');
    await coleRow.getByTestId('native-team-board-task').click();
    await eventually(() => input.inputValue()).toBe('@Cole ');
    expect(await toasts(page)).toContain('Message Cole in chat');
    await input.press('End');
    await input.pressSequentially('draft the follow-up for Acme');
    await input.press('Control+Enter');
    await expect
      .poll(
        async () =>
          (await messageEntries(page))
            .filter((m) => m.role === 'assistant')
            .map((m) => m.text)
            .join('\n'),
        { timeout: 45_000 },
      )
      .toContain('Cole (Deal closer) here. You asked: "@Cole draft the follow-up for Acme"');
  });
});
