// Reply latency in the real shell, run inside a private desktop session (tests/lib/x-session.sh)
// with `node --experimental-websocket`: starts zarnu-desktop against BACKEND with WebKit's remote
// inspector on a free port, watches the page for new teammate replies, and ROUNDS times posts a
// message to the open chat (as another device of the same user would) and waits for the reply.
// Each latency runs from the reply's `createdAt` (the server recording it) to the first frame
// after its message entered the page. Prints one line: "latencies_ms=N,N,...".
//
//   node --experimental-websocket measure.mjs DESKTOP_BIN BACKEND ROUNDS [--live]
//
// --live waits until the client says its live stream is healthy before the first message.
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:net';

const [desktop, backend, roundsText, ...flags] = process.argv.slice(2);
const rounds = Number(roundsText);
const live = flags.includes('--live');
const root = new URL('../..', import.meta.url);

function setting(name) {
  const line = readFileSync(new URL('config/.env', root), 'utf8')
    .split('\n')
    .find((l) => l.startsWith(`${name}=`));
  return process.env[name] ?? (line ? line.slice(name.length + 1).trim() : '');
}

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

async function until(what, probe, timeoutMs = 120_000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await probe().catch(() => undefined);
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

function freePort() {
  return new Promise((done, fail) => {
    const server = createServer();
    server.once('error', fail);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });
}

// WebKit's remote inspector: one page target, reached through the Target domain.
class Inspector {
  #socket;
  #pageId = null;
  #next = 0;
  #waiting = new Map();

  static async connect(port) {
    const listing = await until('the inspector to list the page', async () => {
      const html = await (await fetch(`http://127.0.0.1:${port}/`)).text();
      return html.includes('Zarnu · Chats') && html.match(/socket\/\d+\/\d+\/WebPage/)?.[0];
    });
    const inspector = new Inspector();
    await inspector.#open(`ws://127.0.0.1:${port}/${listing}`);
    return inspector;
  }

  #open(url) {
    this.#socket = new WebSocket(url);
    this.#socket.onmessage = ({ data }) => {
      const message = JSON.parse(String(data));
      if (message.method === 'Target.targetCreated' && message.params.targetInfo.type === 'page') {
        this.#pageId = message.params.targetInfo.targetId;
      } else if (message.method === 'Target.dispatchMessageFromTarget') {
        const inner = JSON.parse(message.params.message);
        this.#waiting.get(inner.id)?.(inner);
        this.#waiting.delete(inner.id);
      }
    };
    return until('the page target', async () => this.#pageId);
  }

  /** The value of a page expression (JSON values only). */
  evaluate(expression) {
    const id = ++this.#next;
    const message = { id, method: 'Runtime.evaluate', params: { expression, returnByValue: true } };
    return new Promise((done, fail) => {
      this.#waiting.set(id, (inner) => {
        const result = inner.result?.result;
        if (inner.error || inner.result?.wasThrown) fail(new Error(JSON.stringify(inner)));
        else done(result?.value);
      });
      this.#socket.send(
        JSON.stringify({
          id,
          method: 'Target.sendMessageToTarget',
          params: { targetId: this.#pageId, message: JSON.stringify(message) },
        }),
      );
    });
  }

  close() {
    this.#socket.close();
  }
}

// Records, for each teammate reply that enters the page, the time of the next frame.
const WATCH = `(() => {
  const seen = {};
  const selector = '[data-testid="native-chat-message"][data-role="assistant"]';
  const mark = () => {
    const fresh = [...document.querySelectorAll(selector)]
      .map((n) => n.getAttribute('data-message-id'))
      .filter((id) => id && !(id in seen));
    if (fresh.length === 0) return;
    for (const id of fresh) seen[id] = 0;
    requestAnimationFrame(() => {
      const at = Date.now();
      for (const id of fresh) seen[id] = at;
    });
  };
  document.querySelectorAll(selector).forEach((n) => (seen[n.getAttribute('data-message-id')] = -1));
  new MutationObserver(mark).observe(document.body, { childList: true, subtree: true });
  window.__replySeen = seen;
  return true;
})()`;

async function signIn() {
  const answer = await fetch(`${backend}/auth/login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({
      phone: setting('VITE_ZARNU_QA_PHONE'),
      code: setting('VITE_ZARNU_QA_CODE'),
      acceptTerms: true,
    }),
  });
  const { token, csrfToken } = (await answer.json()).data;
  return async (method, path, body) => {
    const response = await fetch(`${backend}${path}`, {
      method,
      headers: {
        Authorization: `Bearer ${token}`,
        'X-CSRF-Token': csrfToken,
        ...(body ? { 'Content-Type': 'application/json' } : {}),
      },
      body: body ? JSON.stringify(body) : undefined,
    });
    return (await response.json()).data;
  };
}

async function main() {
  const port = await freePort();
  const app = spawn(desktop, ['--backend', backend], {
    env: { ...process.env, WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${port}` },
    stdio: 'ignore',
  });
  try {
    const page = await Inspector.connect(port);
    const title = 'document.querySelector(\'[data-testid="native-chat-title"]\')?.textContent';
    await until('the chat', async () => (await page.evaluate(title)) === 'Operations command room');
    if (live) {
      const state = `document.querySelector('[data-testid="native-backend-status"]')?.dataset.live`;
      await until('the live stream', async () => (await page.evaluate(state)) === 'true');
    }
    await page.evaluate(WATCH);
    const api = await signIn();
    const sessionId = (await api('GET', '/workspace/sessions?limit=1')).items[0].id;

    const latencies = [];
    for (let i = 0; i < rounds; i++) {
      // A pause of its own before each message, so the messages fall anywhere in a poll's period.
      await sleep(300 + Math.random() * 1200);
      const before = new Set(Object.keys(await page.evaluate('window.__replySeen')));
      await api('POST', '/workspace/tasks', { sessionId, inputText: `Latency probe ${i + 1}` });
      const [id, seenAt] = await until(`reply ${i + 1}`, async () =>
        Object.entries(await page.evaluate('window.__replySeen')).find(
          ([key, at]) => !before.has(key) && at > 0,
        ),
      );
      const events = (await api('GET', `/workspace/sessions/${sessionId}/events?limit=80`)).items;
      const reply = events.find((e) => e.id === id);
      if (!reply) throw new Error(`reply ${id} is not among the chat's events`);
      latencies.push(seenAt - Date.parse(reply.createdAt));
    }
    page.close();
    console.log(`latencies_ms=${latencies.join(',')}`);
  } finally {
    app.kill('SIGTERM');
  }
}

main().then(
  () => process.exit(0),
  (error) => {
    console.error(`latency: ${error.message}`);
    process.exit(1);
  },
);
