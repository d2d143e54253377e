// Live updates from zarnu-server's stream: a reply shows without any poll, and a server restarted
// mid-conversation is followed by polls until the stream is back and has caught up.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { e2eSuite, openApp, startServer, tempDir, type RunningServer } from './harness';
import { listSessions, messageEntries, signInAsDeveloper } from './chats-support';

const suite = e2eSuite();

/** The storage key end-to-end tests use to push the polls' safety net far away. */
const SAFETY_NET_KEY = 'zarnu.test.liveSafetyNetMs';

const status = (page: Page) => page.getByTestId('native-backend-status');
const live = (page: Page) => status(page).getAttribute('data-live');

async function chatOpen(page: Page) {
  await expect
    .poll(() => page.getByTestId('native-chat-title').textContent())
    .toBe('Operations command room');
}

/** The conversation as "role: text" lines. */
async function conversation(page: Page): Promise<string[]> {
  return (await messageEntries(page)).map((m) => `${m.role}: ${m.text}`);
}

async function sendFromElsewhere(server: RunningServer, text: string): Promise<void> {
  const api = await signInAsDeveloper(server.url);
  const [chat] = await listSessions(api);
  await api.call('POST', '/workspace/tasks', { sessionId: chat.id, inputText: text });
}

function userMessages(lines: string[], texts: string[]): number[] {
  return texts.map((t) => lines.filter((l) => l.startsWith('user:') && l.includes(t)).length);
}

describe('live updates', () => {
  it('with the safety net an hour away, a message and its reply show without a poll', async () => {
    const server = await suite.startServer();
    const { page } = await suite.openApp({
      locale: 'en',
      clock: true,
      storage: { [SAFETY_NET_KEY]: '3600000' },
    });
    await chatOpen(page);
    await expect.poll(() => live(page)).toBe('true');

    const chatReads: string[] = [];
    page.on('request', (request) => {
      const path = new URL(request.url()).pathname;
      if (/^\/workspace\/sessions\/[^/]+\/(events|tasks)$/.test(path)) chatReads.push(path);
    });
    // At the usual periods the chat's events and tasks would be read six times in 30 s.
    await page.clock.fastForward(30_000);
    await page.evaluate(() => new Promise((done) => setTimeout(done, 0)));
    expect(chatReads).toEqual([]);

    await sendFromElsewhere(server, 'Summarise the contract risks');
    await expect
      .poll(async () => (await messageEntries(page)).map((m) => m.role))
      .toEqual(['user', 'assistant']);
    expect((await conversation(page))[0]).toContain('Summarise the contract risks');
    // What was read came after the send, named by the stream's notices.
    expect(chatReads.length).toBeGreaterThan(0);
    expect(await live(page)).toBe('true');
  });

  it('a server restarted mid-conversation: polls go on, the stream resumes and catches up', async () => {
    const data = tempDir();
    const dist = suite.dist();
    let server = await startServer({
      allowOrigins: [dist.origin],
      dbPath: `${data.path}/zarnu.db`,
    });
    const { context, page } = await openApp(suite.browser(), { server, dist, locale: 'en' });
    try {
      await chatOpen(page);
      await expect.poll(() => live(page)).toBe('true');
      const input = page.getByTestId('native-chat-input');
      await input.fill('First question');
      await input.press('Control+Enter');
      await expect
        .poll(async () => (await messageEntries(page)).map((m) => m.role))
        .toEqual(['user', 'assistant']);

      // Down: the stream ends at once and the polls take over.
      const port = server.port;
      await server.stop();
      await expect.poll(() => live(page)).toBe('false');
      // Back, but the stream is kept from the app while a message is written.
      await page.route('**/workspace/stream', (route) => route.abort());
      server = await startServer({
        allowOrigins: [dist.origin],
        dbPath: `${data.path}/zarnu.db`,
        port,
      });
      await sendFromElsewhere(server, 'Second question');
      await expect
        .poll(async () => userMessages(await conversation(page), ['Second question']))
        .toEqual([1]);
      // The server answers: the status says nothing of the stream.
      await expect.poll(() => status(page).getAttribute('data-online')).toBe('true');
      expect(await live(page)).toBe('false');

      const resumed = page.waitForRequest(
        (r) => new URL(r.url()).pathname === '/workspace/stream' && r.method() === 'GET',
      );
      await page.unroute('**/workspace/stream');
      expect((await resumed).headers()['last-event-id']).toMatch(/^[0-9]+$/);
      await expect.poll(() => live(page)).toBe('true');

      await sendFromElsewhere(server, 'Third question');
      await expect
        .poll(async () => (await messageEntries(page)).map((m) => m.role))
        .toEqual(['user', 'assistant', 'user', 'assistant', 'user', 'assistant']);
      expect(
        userMessages(await conversation(page), [
          'First question',
          'Second question',
          'Third question',
        ]),
      ).toEqual([1, 1, 1]);
    } finally {
      await context.close();
      await server.stop();
      data.remove();
    }
  });
});
