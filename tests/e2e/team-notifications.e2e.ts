// The real desktop shell tells the user what happens while its window is hidden, on a stand-in
// notification server: the open chat's replies as one notification titled by the teammate and the
// chat (activating it brings the window up on the chats), then an approval, titled with the
// approval (activating it brings the window up on the approvals page).
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { listSessions, signInAsDeveloper } from './chats-support';
import { REPO_ROOT, startServer, type RunningServer } from './harness';

const desktopBinary = resolve(
  process.env.ZARNU_DESKTOP_BIN || join(REPO_ROOT, 'build', 'zarnu-desktop'),
);
const notifierBinary = resolve(
  process.env.ZARNU_FAKE_NOTIFICATIONS ||
    join(REPO_ROOT, 'build', 'shell', 'zarnu_test_fake_notifications'),
);
const present = existsSync(desktopBinary) && existsSync(notifierBinary);
if (!present)
  console.warn('team-notifications: the shell or the notification stand-in is not built; skipped');

describe.skipIf(!present)('desktop notifications of a reply and of an approval', () => {
  let server: RunningServer;
  beforeAll(async () => {
    server = await startServer();
  });
  afterAll(async () => {
    await server?.stop();
  });

  it('show while the window is hidden and open the chat, then the approvals page', async () => {
    const script = join(REPO_ROOT, 'tests', 'e2e', 'shell-approval-notification.sh');
    const session = join(REPO_ROOT, 'tests', 'lib', 'x-session.sh');
    const child = spawn(session, ['bash', script, desktopBinary, notifierBinary, server.url], {
      env: { PATH: process.env.PATH },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let output = '';
    let worked: Promise<string> | null = null;
    let asked: Promise<void> | null = null;
    // The chat the app opens with: the first of the list.
    const giveWork = async () => {
      const api = await signInAsDeveloper(server.url);
      const [chat] = await listSessions(api);
      // What the page has read before is not news: the work starts once it has read the chat.
      while (!server.log().includes(`GET /workspace/sessions/${chat.id}/events`))
        await new Promise((r) => setTimeout(r, 200));
      await api.call('POST', '/workspace/tasks', {
        sessionId: chat.id,
        inputText: 'Summarise the week',
      });
      return chat.title;
    };
    const askForApproval = async () => {
      // The team pauses for a human before going on.
      const api = await signInAsDeveloper(server.url);
      const [chat] = await listSessions(api);
      await api.call('POST', '/workspace/tasks', {
        sessionId: chat.id,
        inputText: 'Send <b>the offer</b> & the invoice',
        requireConfirmation: true,
      });
    };
    child.stdout.on('data', (chunk: Buffer) => {
      output += chunk.toString();
      if (!worked && /^hidden$/m.test(output)) worked = giveWork();
      if (!asked && /^hidden again$/m.test(output)) asked = askForApproval();
    });
    child.stderr.on('data', (chunk: Buffer) => (output += chunk.toString()));
    const code = await new Promise<number>((done) =>
      child.once('exit', (status) => done(status ?? 1)),
    );
    const chatTitle = await worked;
    await asked;

    expect(code, `${output}\nserver:\n${server.log().slice(-3000)}`).toBe(0);
    const [reply, notice] = output.split('\n').filter((line) => line.startsWith('notify\t'));
    expect(notice, output).toBeDefined();
    // Teammate · chat, and the news: the latest reply's first line or "n new messages" over it.
    const [, , replyApp, replySummary, replyBody] = reply.split('\t');
    expect(replyApp).toBe('Zarnu');
    expect(replySummary.endsWith(` · ${chatTitle}`), replySummary).toBe(true);
    expect(replyBody).not.toBe('');
    expect(output).toContain('chats: shown');

    const [, , app, summary, body, actions] = notice.split('\t');
    expect(app).toBe('Zarnu');
    expect(summary).toBe('Confirm before Iris continues: Send <b>the offer</b> & the invoice');
    // The body may be read as markup: the server's text arrives escaped.
    expect(body).toBe(
      'Iris · Contract Review\\nSend &lt;b&gt;the offer&lt;/b&gt; &amp; the invoice',
    );
    expect(actions).toBe('default,Open');
    expect(output).toContain('approvals: shown');
  }, 300_000);
});
