// The real desktop shell tells the user about an approval that arrives while its window is
// hidden: a desktop notification titled with the approval (on a stand-in notification server),
// and activating it brings the window up on the approvals page.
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

describe.skipIf(!present)('desktop notification of an approval', () => {
  let server: RunningServer;
  beforeAll(async () => {
    server = await startServer();
  });
  afterAll(async () => {
    await server?.stop();
  });

  it('shows while the window is hidden and opens the approvals page', async () => {
    const script = join(REPO_ROOT, 'tests', 'e2e', 'shell-approval-notification.sh');
    const session = join(REPO_ROOT, 'tests', 'lib', 'x-session.sh');
    const child = spawn(session, ['bash', script, desktopBinary, notifierBinary, server.url], {
      env: { PATH: process.env.PATH },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let output = '';
    let asked: Promise<void> | null = null;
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
      if (!asked && /^hidden$/m.test(output)) asked = askForApproval();
    });
    child.stderr.on('data', (chunk: Buffer) => (output += chunk.toString()));
    const code = await new Promise<number>((done) =>
      child.once('exit', (status) => done(status ?? 1)),
    );
    await asked;

    expect(code, output).toBe(0);
    const notice = output.split('\n').find((line) => line.startsWith('notify\t'));
    expect(notice, output).toBeDefined();
    const [, , app, summary, body, actions] = notice!.split('\t');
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
