// The team thinks through a language model: set up in Settings → AI model against the
// OpenAI-compatible stand-in, checked, then answering in the chat word by word and handing work
// on by @mention; a model failure shows in the chat and "Retry task" runs the task again.
import { afterEach, describe, expect, it } from 'vitest';
import type { Locator, Page } from 'playwright-core';
import { axeViolations, e2eSuite, startModelStandin, type RunningServer } from './harness';
import { signInAsDeveloper } from './chats-support';
import { toastShown, TOASTS } from './team-support';

const suite = e2eSuite();
let standin: RunningServer | null = null;

afterEach(async () => {
  await standin?.stop();
  standin = null;
});

/** What the stand-in answers from now on, in order, then `default` (its turns start over). */
async function script(body: unknown): Promise<void> {
  const response = await fetch(`${standin?.url}/_standin/script`, {
    method: 'PUT',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  expect(response.ok).toBe(true);
}

/** The text of each of the chat's messages from this teammate. */
function repliesFrom(page: Page, sender: string): Promise<string[]> {
  return page
    .locator(`[data-testid="native-chat-message"][aria-label^="${sender} ·"]`)
    .getByRole('paragraph')
    .allTextContents();
}

async function send(page: Page, text: string) {
  const input = page.getByTestId('native-chat-input');
  await input.fill(text);
  await input.press('Control+Enter');
}

// Long enough, at a word every 250 ms, for the polls to catch it half written.
const PLAN =
  'Launch plan for invoices: announce on Monday, brief support on Tuesday, open the beta to ' +
  'twenty customers on Wednesday, gather their feedback on Thursday, fix what hurts on Friday, ' +
  'publish the help page with screenshots the week after, then open it to everyone once the ' +
  'numbers look right. Over to @Rex for the risks.';
const RISKS = 'Rex here: the biggest risk is tax rounding on foreign invoices.';

describe('chats: the team through a language model', () => {
  it('sets the model in settings, checks it, and the chat gets its streamed answer and hand-off', async () => {
    standin = await startModelStandin(['--require-key', 'good']);
    await script({
      requireKey: 'good',
      turns: [{ answer: PLAN, paceMs: 250 }],
      default: { answer: RISKS, paceMs: 20 },
    });
    await suite.startServer();
    const { page } = await suite.openApp({ locale: 'en', theme: 'light' });

    // The empty chat says the team is simulated and leads to the section.
    const line = page.getByTestId('native-chat-simulated-team');
    await expect
      .poll(() => line.textContent())
      .toBe('Your team is simulated. Connect a model in Settings → AI model.');
    await line.getByRole('button', { name: 'Settings → AI model' }).click();
    const section: Locator = page.getByTestId('model-settings');
    await section.waitFor();
    expect(await section.getAttribute('data-mode')).toBe('simulated');

    await section.getByRole('radio', { name: 'Model server' }).click();
    await page.getByTestId('model-settings-base-url').fill(`${standin.url}/v1`);
    await page.getByTestId('model-settings-api-key').fill('good');
    await page.getByTestId('model-settings-model').fill('standin-model');
    await page.getByTestId('model-settings-save').click();
    await toastShown(page, 'Saved. The next task uses the model server.');
    await expect.poll(() => section.getAttribute('data-mode')).toBe('model');
    expect(await page.getByTestId('model-settings-key-state').textContent()).toBe('A key is set.');
    expect(await page.getByTestId('model-settings-api-key').count()).toBe(0);

    const result = page.getByTestId('model-settings-test-result');
    await page.getByTestId('model-settings-test').click();
    await expect.poll(() => result.getAttribute('data-ok')).toBe('true');
    expect(await result.textContent()).toMatch(/^It works: answered in \d+ ms, 1 model offered\.$/);

    // A wrong key is refused, in plain words; it is only tried, not saved.
    await page.getByTestId('model-settings-key-replace').click();
    await page.getByTestId('model-settings-api-key').fill('wrong-key');
    await page.getByTestId('model-settings-test').click();
    await expect.poll(() => result.getAttribute('data-code')).toBe('KEY_REFUSED');
    expect(await result.textContent()).toBe(
      'Key refused: the model server did not accept the API key (401).',
    );
    for (const theme of ['light', 'dark'] as const) {
      if (theme === 'dark') {
        await page
          .getByTestId('native-settings-theme')
          .getByRole('radio', { name: 'Dark' })
          .click();
      }
      // The chats screen under the drawer is checked by its own suite.
      const elsewhere = [...TOASTS, '[data-testid="native-main"]'];
      expect(await axeViolations(page, elsewhere), `${theme} AI model section`).toEqual([]);
    }
    await page.getByTestId('model-settings-key-keep').click();
    await page.keyboard.press('Escape');
    await section.waitFor({ state: 'detached' });
    await expect.poll(() => line.count()).toBe(0);

    // The reply grows in the chat while the model writes, then hands the risks to Rex.
    await send(page, 'Draft a one-page launch plan for our new invoice feature');
    const iris = page.locator('[data-testid="native-chat-message"][aria-label^="Iris ·"]');
    const seen: { text: string; writing: string | null }[] = [];
    await expect
      .poll(
        async () => {
          const [text = ''] = await repliesFrom(page, 'Iris');
          if (text && text !== seen.at(-1)?.text) {
            seen.push({ text, writing: await iris.first().getAttribute('data-streaming') });
          }
          return text;
        },
        { timeout: 60_000 },
      )
      .toBe(PLAN);
    // Seen half written and marked as still being written; whole, the mark goes.
    expect(
      seen.some(
        ({ text, writing }) =>
          text.length < PLAN.length && PLAN.startsWith(text) && writing === 'true',
      ),
    ).toBe(true);
    await expect.poll(() => iris.first().getAttribute('data-streaming')).toBeNull();
    await expect.poll(() => repliesFrom(page, 'Rex'), { timeout: 60_000 }).toEqual([RISKS]);
  });

  // Retried once: one full run here timed out waiting for the failure message while compilers ran
  // beside it; a fault that shows every time still fails.
  it(
    'says in the chat why a task failed, and "Retry task" runs it again once the model is fixed',
    {
      retry: 1,
    },
    async () => {
      standin = await startModelStandin();
      await script({ requireKey: 'rotated', default: { answer: 'Back on track.', paceMs: 10 } });
      const server = await suite.startServer();
      const api = await signInAsDeveloper(server.url);
      await api.call('PUT', '/workspace/model', { baseUrl: `${standin.url}/v1`, apiKey: 'old' });
      const { page } = await suite.openApp({ locale: 'en' });

      await send(page, 'Summarise the contract risks');
      const failure = page.locator('[data-testid="native-chat-message"][data-notice="failure"]');
      await failure.waitFor({ timeout: 60_000 });
      expect(await failure.textContent()).toContain('The model server refused the API key (401).');

      await script({ default: { answer: 'Back on track.', paceMs: 10 } });
      await failure.getByTestId('native-chat-failure-retry').click();
      await toastShown(page, 'Task queued again');
      await expect
        .poll(() => repliesFrom(page, 'Iris'), { timeout: 60_000 })
        .toEqual(['Back on track.']);
      await expect.poll(() => failure.getByTestId('native-chat-failure-retry').count()).toBe(0);
    },
  );
});
