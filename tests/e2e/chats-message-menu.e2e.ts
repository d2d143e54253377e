// The message menu against a real zarnu-server: training a teammate, turning messages into
// plans and confirmations, copying, acting on a source, and where the menu opens.
import { describe, expect, it } from 'vitest';
import type { Locator, Page } from 'playwright-core';
import { axeViolations, e2eSuite } from './harness';
import {
  eventually,
  listSessions,
  nextTaskRequest,
  signInAsDeveloper,
  type WorkspaceClient,
} from './chats-support';

const suite = e2eSuite();
const VIEWPORT = { width: 1280, height: 800 };

interface Opened {
  page: Page;
  api: WorkspaceClient;
  chatId: string;
}

async function open(): Promise<Opened> {
  const server = await suite.startServer();
  const api = await signInAsDeveloper(server.url);
  const [chat] = await listSessions(api);
  const app = await suite.openApp({ locale: 'en', viewport: VIEWPORT });
  await app.context.grantPermissions(['clipboard-read', 'clipboard-write'], {
    origin: suite.dist().origin,
  });
  await eventually(() => app.page.getByTestId('native-chat-title').textContent()).toBe(
    'Operations command room',
  );
  return { page: app.page, api, chatId: chat.id };
}

async function send(page: Page, text: string) {
  const input = page.getByTestId('native-chat-input');
  await input.fill(text);
  await input.press('Control+Enter');
}

/** The message of this role whose text holds `text`, once it has arrived. */
async function messageWith(page: Page, role: string, text: string): Promise<Locator> {
  const found = page
    .locator(`[data-testid="native-chat-message"][data-role="${role}"]`)
    .filter({ hasText: text })
    .last();
  await found.waitFor({ timeout: 45_000 });
  return found;
}

/** Right click on the message, away from any card button. */
async function openMenu(page: Page, message: Locator): Promise<Locator> {
  await message.click({ button: 'right', position: { x: 6, y: 6 } });
  const menu = page.getByTestId('message-context-menu');
  await menu.waitFor();
  return menu;
}

async function choose(page: Page, message: Locator, entry: string) {
  await openMenu(page, message);
  await page.getByTestId(`message-context-${entry}`).click();
  await page.getByTestId('message-context-menu').waitFor({ state: 'detached' });
}

const toast = (page: Page, text: string) =>
  page.getByTestId('native-toast').filter({ hasText: text }).first().waitFor();

interface Training {
  summaryText: string;
  correctionNotes: string[];
  openQuestions: string[];
  confirmedFacts: string[];
  sourceMessageIds: string[];
}

async function trainingOf(api: WorkspaceClient, chatId: string, key: string) {
  const memory = await api.call<{ preferredStyle: { agentTraining?: Record<string, Training> } }>(
    'GET',
    `/workspace/sessions/${encodeURIComponent(chatId)}/memory`,
  );
  return memory.preferredStyle.agentTraining?.[key];
}

describe('chats: the message menu', () => {
  it('trains the teammate who wrote a message, once per correction, with a receipt in the chat', async () => {
    const { page, api, chatId } = await open();
    await send(page, 'The launch date is Friday');
    const reply = await messageWith(page, 'assistant', 'The launch date is Friday');
    const sender = (await reply.getAttribute('aria-label'))?.split(' · ')[0] ?? '';
    const messageId = (await reply.getAttribute('data-message-id')) ?? '';
    expect(sender).not.toBe('');

    const menu = await openMenu(page, reply);
    expect(
      await menu.getByRole('menuitem').evaluateAll((items) => items.map((i) => i.dataset.testid)),
    ).toEqual(
      [
        'reply',
        'forward',
        'copy',
        'remember',
        'correct',
        'forget',
        'plan',
        'confirm',
        'continue',
        'replay',
      ].map((id) => `message-context-${id}`),
    );
    expect(await page.getByTestId('message-context-correct').textContent()).toBe(
      `✎Correct ${sender}`,
    );
    // The menu and the frame around it; the chat's own regions are checked by their suites.
    const chatRegions = ['native-chat-list', 'native-chat-header', 'native-chat-body'];
    expect(
      await axeViolations(
        page,
        chatRegions.map((id) => `[data-testid="${id}"]`),
      ),
      'message menu',
    ).toEqual([]);

    const writes: (string | undefined)[] = [];
    page.on('request', (req) => {
      if (req.method() === 'PATCH' && req.url().endsWith('/memory'))
        writes.push(req.headers()['if-match']);
    });
    await page.getByTestId('message-context-correct').click();
    await toast(page, `Correction saved for ${sender}`);
    await messageWith(
      page,
      'system',
      `The correction was written only to ${sender}'s training record`,
    );
    let record = await trainingOf(api, chatId, sender);
    expect(record).toMatchObject({ agentName: sender, sourceMessageIds: [messageId] });
    expect(record?.correctionNotes).toEqual([
      expect.stringMatching(/^用户纠正了这条旧判断：.*The launch date is Friday/),
    ]);

    await choose(page, reply, 'correct');
    await eventually(
      async () => (await trainingOf(api, chatId, sender))?.summaryText.split('\n').length,
    ).toBe(2);
    record = await trainingOf(api, chatId, sender);
    expect(record?.correctionNotes).toHaveLength(1);
    expect(record?.openQuestions).toHaveLength(1);
    // Each write names the revision it read, so a concurrent change is never overwritten.
    expect(writes).toEqual(['"0"', '"1"']);

    // In a group chat "Save to memory" keeps the message as a project memory item.
    await choose(page, reply, 'remember');
    await toast(page, 'Saved as memory');
    const [chat] = await listSessions(api);
    const items = await api.call<{ items: { content: string }[] }>(
      'GET',
      `/workspace/projects/${encodeURIComponent(chat.projectId)}/memory-items`,
    );
    expect(items.items.map((i) => i.content)).toEqual([
      expect.stringContaining('The launch date is Friday'),
    ]);
  });

  it('turns messages into plans and confirmations, copies, acts on a source, and opens inside the window', async () => {
    const { page } = await open();
    await send(page, 'Compare our offer with https://docs.example.com/q3-plan');
    const userMessage = await messageWith(page, 'user', 'Compare our offer');
    const reply = await messageWith(page, 'assistant', 'Compare our offer');

    // A right click 50 px from the bottom-right corner keeps the menu inside the window.
    await userMessage.evaluate(
      (node, at) =>
        node.dispatchEvent(
          new MouseEvent('contextmenu', { bubbles: true, cancelable: true, button: 2, ...at }),
        ),
      { clientX: VIEWPORT.width - 50, clientY: VIEWPORT.height - 50 },
    );
    const box = await page.getByTestId('message-context-menu').boundingBox();
    expect(box).toMatchObject({ x: VIEWPORT.width - 200, y: VIEWPORT.height - 280 });
    expect((box?.x ?? 0) + (box?.width ?? 0)).toBeLessThanOrEqual(VIEWPORT.width);
    expect((box?.y ?? 0) + (box?.height ?? 0)).toBeLessThanOrEqual(VIEWPORT.height);
    await page.keyboard.press('Escape');
    await page.getByTestId('message-context-menu').waitFor({ state: 'detached' });

    await choose(page, userMessage, 'copy');
    await toast(page, 'Copied');
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(
      'Compare our offer with https://docs.example.com/q3-plan',
    );

    let request = nextTaskRequest(page);
    await choose(page, reply, 'plan');
    expect(await request).toMatchObject({
      title: expect.stringMatching(/^Follow up: /),
      requireConfirmation: false,
      workPackageHint: {
        kind: 'advance',
        intent: 'turn_into_plan',
        source: 'native-message-context-menu',
      },
    });
    await toast(page, 'Turning this into a plan…');
    await eventually(
      () => page.locator('[data-testid="native-inline-card"][data-type="PLAN"]').count(),
      { timeout: 45_000 },
    ).toBe(1);

    request = nextTaskRequest(page);
    await choose(page, reply, 'confirm');
    expect(await request).toMatchObject({
      requireConfirmation: true,
      workPackageHint: { kind: 'confirmation', intent: 'needs_confirmation' },
    });
    await toast(page, 'Flagged for your confirmation');
    await eventually(
      () => page.locator('[data-testid="native-inline-card"][data-type="APPROVAL"]').count(),
      { timeout: 45_000 },
    ).toBe(1);

    // The team kept the link as a source; its menu offers the source actions.
    const source = page
      .getByTestId('native-chat-message')
      .filter({ has: page.locator('[data-testid="native-inline-card"][data-type="SOURCE"]') })
      .first();
    await source.waitFor({ timeout: 45_000 });
    await openMenu(page, source);
    expect(await page.getByTestId('message-context-menu').textContent()).toContain(
      '— Do more with this source —',
    );
    request = nextTaskRequest(page);
    await page.getByTestId('message-context-translate').click();
    expect(await request).toMatchObject({
      title: 'translate: docs.example.com/q3-plan',
      workPackageHint: { kind: 'source-translate', sourceUrl: 'https://docs.example.com/q3-plan' },
    });
    await toast(page, 'translate requested');
  });
});
