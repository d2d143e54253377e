// One AI's profile against a real zarnu-server: its growth profile and skill contract are saved
// into the chat memory, read back after a reload and announced in the chat; a 1:1 chat opens
// from the profile.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { axeViolations, e2eSuite } from './harness';
import { eventually, messageEntries } from './chats-support';

const suite = e2eSuite();

const toasts = (page: Page) => page.getByTestId('native-toast').allTextContents();
const pressed = (page: Page, testId: string) =>
  page.getByTestId(testId).getAttribute('aria-pressed');

describe('member profile: growth profile and skill contract', () => {
  it('saves both, reads them back after a reload, shows the receipts and opens a 1:1 chat', async () => {
    await suite.startServer();
    const { page } = await suite.openApp({ locale: 'en', route: 'team' });

    const rex = page.locator('[data-testid="native-current-agent"][data-name="Rex"]');
    await rex.getByTestId('native-team-board-profile').click();
    await eventually(() => page.evaluate(() => window.location.hash)).toBe('#/team/risk');
    await eventually(() => page.getByRole('heading', { name: 'Rex' }).count()).toBe(1);
    expect(await page.getByText('Risk · Contract Review').count()).toBe(1);
    expect(await page.getByTestId('member-skill-manifest-path').allTextContents()).toEqual([
      'native/skills/contract review/risk/SKILL.md',
      'native/skills/contract review/memory-training/SKILL.md',
      'native/skills/contract review/execution-feedback/SKILL.md',
    ]);
    expect(await axeViolations(page)).toEqual([]);

    // A blank perspective saves the default; padded tags with an empty part become two tags.
    await page.getByTestId('member-growth-tags').fill(' tone , , customers ');
    await page.getByTestId('member-growth-depth').selectOption('3');
    await page.getByTestId('member-growth-session-toggle').click();
    expect(await pressed(page, 'member-growth-session-toggle')).toBe('false');
    await page.getByTestId('member-growth-save').click();
    await eventually(() => toasts(page)).toContain('Growth profile saved');
    await eventually(() => page.getByTestId('member-growth-label').inputValue()).toBe(
      'Rex remembers how to work with me',
    );

    const save = page.getByTestId('member-skill-contract-save');
    expect(await save.isDisabled()).toBe(true);
    await page.getByTestId('member-skill-contract-note').fill('  Always cite the clause number ');
    await save.click();
    await eventually(() => toasts(page)).toContain('Skill contract tuned');
    await eventually(() => page.getByTestId('member-evolution-last-sync').textContent()).toMatch(
      /^Last skill sync: /,
    );

    // After a reload the page reads them back from the chat memory, once a chat is current
    // again: the chat list picks the group chat, the profile never picks one itself.
    await page.reload();
    await page.getByTestId('native-nav-chats').click();
    await eventually(() => page.getByTestId('native-chat-title').textContent()).not.toBe(
      'Zarnu workspace',
    );
    await page.evaluate(() => window.history.back());
    await eventually(() => page.evaluate(() => window.location.hash)).toBe('#/team/risk');
    await eventually(() => page.getByTestId('member-growth-label').inputValue()).toBe(
      'Rex remembers how to work with me',
    );
    expect(await page.getByTestId('member-growth-tags').inputValue()).toBe('tone, customers');
    expect(await page.getByTestId('member-growth-depth').inputValue()).toBe('3');
    expect(await pressed(page, 'member-growth-session-toggle')).toBe('false');
    expect(await pressed(page, 'member-growth-project-toggle')).toBe('true');
    expect(await page.getByTestId('member-skill-contract-note').inputValue()).toBe(
      'Always cite the clause number',
    );

    // Each save left a receipt in the chat.
    await page.getByTestId('native-nav-chats').click();
    await eventually(
      async () =>
        (await messageEntries(page))
          .filter((m) => m.role === 'system')
          .map((m) => m.text)
          .join('\n'),
      { timeout: 30_000 },
    ).toMatch(
      /Rex will use the selected memory scope[\s\S]*Rex's skill contract was tuned: Always cite the clause number\./,
    );

    // A 1:1 chat from the profile.
    await page.evaluate(() => window.history.back());
    await eventually(() => page.evaluate(() => window.location.hash)).toBe('#/team/risk');
    await page.getByTestId('native-profile-direct-chat').click();
    await eventually(() => page.evaluate(() => window.location.hash)).toBe('#/chats');
    await eventually(() => page.getByTestId('native-chat-title').textContent()).toBe('Rex');
    expect(await toasts(page)).toContain('Opened chat with Rex');
  });
});
