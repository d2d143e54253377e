// Live updates from zarnu-server's stream: a reply shows without any poll, a model's answer grows
// word by word, and a server restarted mid-conversation is followed by polls until the stream is
// back and has caught up.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import {
  e2eSuite,
  openApp,
  standinBinary,
  startModelStandin,
  startServer,
  tempDir,
  type RunningServer,
} from './harness';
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

// The streamed answer needs the model stand-in; a build without it skips that case.
let standinPresent = true;
try {
  standinBinary();
} catch (error) {
  standinPresent = false;
  console.warn(`frame-live-updates: ${String(error)}; the streamed answer is skipped`);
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

  it.skipIf(!standinPresent)("a model's answer grows word by word while it streams", async () => {
    const answer =
      'Here is the plan: first the contract, then the invoices, then a short note to the client.';
    const model = await startModelStandin(['--answer', answer, '--pace-ms', '120']);
    const dist = suite.dist();
    let server: RunningServer | null = null;
    try {
      server = await startServer({
        allowOrigins: [dist.origin],
        args: ['--model-url', `${model.url}/v1`, '--model', 'standin-model'],
      });
      const { context, page } = await openApp(suite.browser(), {
        server,
        dist,
        locale: 'en',
        storage: { [SAFETY_NET_KEY]: '3600000' },
      });
      try {
        await chatOpen(page);
        await expect.poll(() => live(page)).toBe('true');
        // Every text the reply shows, and whether it showed as still arriving.
        await page.evaluate(() => {
          const seen: { text: string; streaming: boolean }[] = [];
          (window as unknown as { replyTexts: typeof seen }).replyTexts = seen;
          new MutationObserver(() => {
            const reply = [
              ...document.querySelectorAll(
                '[data-testid="native-chat-message"][data-role="assistant"]',
              ),
            ].at(-1);
            const text = reply?.querySelector('.zc-bubble-text')?.textContent ?? '';
            const streaming = reply?.getAttribute('data-streaming') === 'true';
            const last = seen.at(-1);
            if (text && (text !== last?.text || streaming !== last?.streaming))
              seen.push({ text, streaming });
          }).observe(document.body, {
            childList: true,
            subtree: true,
            characterData: true,
            attributes: true,
          });
        });
        const eventReads: string[] = [];
        page.on('request', (request) => {
          const path = new URL(request.url()).pathname;
          if (/^\/workspace\/sessions\/[^/]+\/events$/.test(path)) eventReads.push(path);
        });
        const input = page.getByTestId('native-chat-input');
        await input.fill('What is the plan?');
        await input.press('Control+Enter');

        const shown = () =>
          page.evaluate(
            () =>
              (window as unknown as { replyTexts: { text: string; streaming: boolean }[] })
                .replyTexts,
          );
        await expect
          .poll(async () => (await shown()).at(-1), { timeout: 60_000 })
          .toEqual({ text: answer, streaming: false });
        const texts = await shown();
        const growing = texts.filter((t) => t.streaming).map((t) => t.text);
        // Each step adds to the one before, and most words came on their own.
        expect(growing.every((t, i) => i === 0 || t.startsWith(growing[i - 1]))).toBe(true);
        expect(growing.every((t) => answer.startsWith(t))).toBe(true);
        expect(growing.length).toBeGreaterThan(answer.split(' ').length / 2);
        // The words were added to the cached chat, not read again from the server each time.
        expect(eventReads.length).toBeLessThan(growing.length / 2);
      } finally {
        await context.close();
      }
    } finally {
      await server?.stop();
      await model.stop();
    }
  });
});
