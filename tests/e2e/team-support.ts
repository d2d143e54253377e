// Helpers shared by the workspace drawer suites: opening a drawer the way a user does, and
// waiting for a toast.
import type { Locator, Page } from 'playwright-core';

/** Opens a workspace drawer from its entry on the Me page; resolves with the drawer's content. */
export async function openDrawerFromMe(
  page: Page,
  drawer: 'connectors' | 'schedules' | 'memory' | 'artifacts',
): Promise<Locator> {
  // Escape closes whichever drawer is open; the Me page sits under it.
  await page.keyboard.press('Escape');
  await page.getByRole('dialog').waitFor({ state: 'detached' });
  await page.evaluate(() => (window.location.hash = '#/me'));
  await page.getByTestId(`native-me-open-${drawer}`).click();
  const content = page.getByTestId(`native-${drawer}-drawer`);
  await content.waitFor({ timeout: 20_000 });
  return content;
}

export async function closeDrawer(page: Page): Promise<void> {
  await page.getByRole('button', { name: 'Close panel' }).click();
}

/** Resolves once a toast containing this text is shown. */
export async function toastShown(page: Page, text: string): Promise<void> {
  await page
    .getByTestId('native-toast')
    .filter({ hasText: text })
    .first()
    .waitFor({ timeout: 20_000 });
}

/** The toast layer, left out of accessibility checks of a drawer (the frame's own checks cover it). */
export const TOASTS = ['[data-testid="native-toasts"]'];
