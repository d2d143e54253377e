// The road of one message: sending with and without an open chat, attachments, links, mentions
// and workpacks, against a real zarnu-server.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { e2eSuite } from './harness';
import {
  eventually,
  listSessions,
  messageEntries,
  nextTaskRequest,
  signInAsDeveloper,
} from './chats-support';

const suite = e2eSuite();

/** Each path gets its own server, so one path's chats never leak into another's. */
async function open(
  options: { route?: string; viewport?: { width: number; height: number } } = {},
): Promise<Page> {
  await suite.startServer();
  const app = await suite.openApp({ locale: 'en', ...options });
  return app.page;
}

async function send(page: Page, text: string) {
  const input = page.getByTestId('native-chat-input');
  await input.fill(text);
  await input.press('Control+Enter');
}

describe('chats: the road of one message', () => {
  it('a first message with no chat open creates the chat and shows it', async () => {
    const server = await suite.startServer();
    const api = await signInAsDeveloper(server.url);
    for (const s of await listSessions(api))
      await api.call('DELETE', `/workspace/sessions/${encodeURIComponent(s.id)}`);
    const app = await suite.openApp({ locale: 'en' });
    const page = app.page;

    await expect
      .poll(() => page.getByTestId('native-chat-list').textContent())
      .toContain('No chats yet. Send a first message to create one.');
    await expect
      .poll(() => page.getByTestId('native-chat-title').textContent())
      .toBe('Zarnu workspace');
    await send(page, 'Draft the onboarding checklist');

    await expect.poll(() => page.getByTestId('native-chat-row').count()).toBe(1);
    await expect
      .poll(() => page.getByTestId('native-chat-title').textContent())
      .toBe('Operations command room');
    await expect
      .poll(async () =>
        (await messageEntries(page)).filter((m) => m.role === 'user').map((m) => m.text),
      )
      .toEqual([expect.stringContaining('Draft the onboarding checklist')]);
    const rowId = await page.getByTestId('native-chat-row').getAttribute('data-session-id');
    expect((await listSessions(api)).map((s) => s.id)).toEqual([rowId]);
  });

  it('the own message appears after the send and the AI reply arrives by poll', async () => {
    const page = await open();
    await expect
      .poll(() => page.getByTestId('native-chat-title').textContent())
      .toBe('Operations command room');
    await expect
      .poll(() => page.getByTestId('native-chat-body').textContent())
      .toContain('Drop anything to start');

    await send(page, 'Summarise the contract risks');
    await eventually(() => page.getByTestId('native-chat-input').inputValue()).toBe('');
    await expect
      .poll(async () => (await messageEntries(page)).map((m) => m.role))
      .toContain('user');
    await expect
      .poll(async () => (await messageEntries(page)).some((m) => m.role === 'assistant'), {
        timeout: 45_000,
      })
      .toBe(true);
    const entries = await messageEntries(page);
    expect(entries[0]).toMatchObject({
      role: 'user',
      text: expect.stringContaining('Summarise the contract risks'),
    });
  });

  it('two chosen files upload as chips and travel with a blank message', async () => {
    const page = await open();
    await expect
      .poll(() => page.getByTestId('native-chat-title').textContent())
      .toBe('Operations command room');

    // Hold the uploads so the in-between state is visible, then let them through.
    const held: (() => Promise<void>)[] = [];
    await page.route('**/workspace/artifacts/upload', (route) => {
      held.push(() => route.continue());
    });
    const chooser = page.waitForEvent('filechooser');
    await page.getByRole('button', { name: 'Choose files' }).click();
    await (
      await chooser
    ).setFiles([
      { name: 'brief.txt', mimeType: 'text/plain', buffer: Buffer.from('launch brief') },
      { name: 'numbers.csv', mimeType: 'text/csv', buffer: Buffer.from('a,b\n1,2\n') },
    ]);

    const chips = page.getByTestId('native-drop-item');
    await expect
      .poll(() =>
        chips.evaluateAll((n) =>
          n.map((c) => [c.getAttribute('data-name'), c.getAttribute('data-status')]),
        ),
      )
      .toEqual([
        ['numbers.csv', 'uploading'],
        ['brief.txt', 'uploading'],
      ]);
    expect(await page.getByTestId('native-drop-status').allTextContents()).toEqual([
      '8 B uploading…',
      '12 B uploading…',
    ]);
    await eventually(() => held.length).toBe(2);
    await Promise.all(held.map((release) => release()));
    await expect
      .poll(() => page.getByTestId('native-drop-status').allTextContents())
      .toEqual(['8 B ✓', '12 B ✓']);
    expect(await page.getByTestId('native-composer-attachment-hint').textContent()).toBe(
      'Ctrl+Enter to hand off 2 items',
    );

    const created = page.waitForResponse(
      (r) => r.request().method() === 'POST' && new URL(r.url()).pathname === '/workspace/tasks',
    );
    const request = nextTaskRequest(page);
    await page.getByTestId('native-chat-input').press('Control+Enter');
    const body = await request;
    expect(body.inputText).toBe('Handle what I just dropped.');
    expect(body.artifactIds).toHaveLength(2);
    const task = ((await (await created).json()) as { data: { artifactIds?: string[] } }).data;
    expect([...(task.artifactIds ?? [])].sort()).toEqual(
      [...(body.artifactIds as string[])].sort(),
    );
    await eventually(() => page.getByTestId('native-drop-item').count()).toBe(0);
    await expect
      .poll(async () =>
        (await messageEntries(page)).some((m) => m.text.includes('Handle what I just dropped.')),
      )
      .toBe(true);
  });

  it('a link note shows in the tray but adds nothing to the message', async () => {
    const page = await open();
    await expect
      .poll(() => page.getByTestId('native-chat-title').textContent())
      .toBe('Operations command room');
    await page.getByRole('button', { name: 'Add URL' }).first().click();
    const field = page.getByRole('textbox', { name: 'URL to add' });
    await field.fill('HTTPS://Docs.Example.com/q3-plan');
    await field.press('Enter');
    await expect
      .poll(() => page.getByTestId('native-drop-item').getAttribute('data-name'))
      .toBe('docs.example.com');
    expect(await page.getByTestId('native-drop-status').textContent()).toBe('✓');

    const request = nextTaskRequest(page);
    await send(page, 'Use the plan');
    const body = await request;
    expect(body).toMatchObject({ inputText: 'Use the plan', artifactIds: [] });
    await eventually(() => page.getByTestId('native-drop-item').count()).toBe(0);
  });

  it('"@" routes the message to one AI teammate', async () => {
    const page = await open();
    await expect
      .poll(() => page.getByTestId('native-chat-presence').textContent())
      .toMatch(/AI teammates in this chat/);
    const api = await signInAsDeveloper(suite.server().url);
    const [chat] = await listSessions(api);
    const agents = await api.call<{ items: { id: string; name: string }[] }>(
      'GET',
      `/workspace/sessions/${encodeURIComponent(chat.id)}/session-agents`,
    );
    const teammate = agents.items[1];

    const input = page.getByTestId('native-chat-input');
    await input.click();
    await input.pressSequentially('ask @');
    const items = page.getByTestId('native-mention-picker-item');
    await eventually(() => items.count()).toBe(agents.items.length);
    await input.pressSequentially(teammate.name.slice(0, 3));
    const pick = page.locator(
      `[data-testid="native-mention-picker-item"][data-agent-id="${teammate.id}"]`,
    );
    await pick.click();
    await eventually(() => input.inputValue()).toBe(`ask @${teammate.name} `);
    expect(await page.getByTestId('native-route-agent-chip').textContent()).toContain(
      `@${teammate.name}`,
    );

    const request = nextTaskRequest(page);
    await input.press('Control+Enter');
    expect(await request).toMatchObject({
      chatScope: 'DIRECT',
      recipientMode: 'MENTIONED',
      sessionAgentId: teammate.id,
      targetAgentName: teammate.name,
      inputText: `ask @${teammate.name}`,
    });
    await eventually(() => page.getByTestId('native-route-agent-chip').count()).toBe(0);
  });

  it('the "Confirm" workpack leads to an approval card that is approved from the card', async () => {
    const page = await open();
    await expect
      .poll(() => page.getByTestId('native-chat-title').textContent())
      .toBe('Operations command room');
    await page.getByRole('button', { name: 'Choose workpack' }).click();
    await page.getByTestId('native-workpack-human_confirm').click();
    expect(await page.getByTestId('native-workpack-chip').textContent()).toContain('Confirm');

    const request = nextTaskRequest(page);
    await send(page, 'Send the signed contract to the client');
    expect(await request).toMatchObject({
      requireConfirmation: true,
      workPackageHint: { kind: 'human_confirm' },
    });

    const card = page.getByTestId('native-inline-card').filter({ hasText: 'Approval' });
    await eventually(() => card.count(), { timeout: 45_000 }).toBe(1);
    await card.getByRole('button', { name: 'Approve' }).click();
    await expect
      .poll(() => page.getByTestId('native-approval-resolved').textContent())
      .toBe('Approved');
    expect(await card.getByRole('button', { name: 'Approve' }).count()).toBe(0);
  });
});
