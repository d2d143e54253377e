// The real desktop shell under Xvfb reaches the signed-in workspace against a local server with
// no user action: automatic sign-in, the layout, and the native window title per route.
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { REPO_ROOT, startServer, type RunningServer } from './harness';
import { desktopBinary, runInDesktopSession } from './desktop';

const present = existsSync(desktopBinary());
if (!present)
  console.warn(`frame-shell: ${desktopBinary()} not built; the real-shell scenario is skipped`);

describe.skipIf(!present)('the real desktop shell', () => {
  let server: RunningServer;
  beforeAll(async () => {
    server = await startServer();
  });
  afterAll(async () => {
    await server?.stop();
  });

  it('signs in by itself and shows "Zarnu · Chats"', async ({ signal }) => {
    const script = join(REPO_ROOT, 'tests', 'e2e', 'shell-window-title.sh');
    const { code, output } = await runInDesktopSession(
      'bash',
      [script, desktopBinary(), server.url, 'Zarnu · Chats'],
      { signal },
    );
    expect(code, output).toBe(0);
    expect(output).toContain('window: Zarnu · Chats');
    // The client reached the server from the shell's own origin and signed in.
    expect(server.log()).toMatch(/POST \/auth\/login 200/);
  });
});
