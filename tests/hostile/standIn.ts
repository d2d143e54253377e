// A stand-in workspace server for hostile-text tests: it sits in front of a real one and answers
// with the real answers, every shown text replaced by the next entry of the hostile corpus (ids,
// tokens, states, kinds and times are kept, so the client still finds its way). Some answers get
// wrong types, one value nested 10 000 deep, a 1 MiB line, and bytes that are not UTF-8.
import { request, createServer, type IncomingMessage, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import {
  HOSTILE_TEXTS,
  INVALID_UTF8_BYTES,
  INVALID_UTF8_MARK,
  LONG_LINE,
  WRONG_TYPES,
  deeplyNested,
} from './corpus';

// Members that address or classify things rather than show them.
const KEPT =
  /^(id|.*Ids?|.*_id|token|.*Token|csrf.*|status|state|type|eventType|kind|role|memoryType|visibility|triggerType|cronExpr|fireAt|rolloutStage|.*At|provider|professionId|workPackageKind|sourceType|actorKind|qualityStatus|riskLevel|risk|approvalStatus|routeSource|mime|agentKey|key|.*NodeKey|locale|code|phone|enabled|configured)$/;
const LINKS = /url$/i;
// Answers read only to sign in or to find the server.
const UNTOUCHED = /^\/(auth\/(login|local|refresh|csrf)|health)/;
// Answers that also get wrong types in place of some texts.
const WRONG_TYPED =
  /^\/(workspace\/(members|agent-catalog|home|usage)|connectors\/providers|schedules|workspace\/projects\/[^/]+\/memory-items)/;
// Answers whose first long text is the 1 MiB line.
const LONG_LINED = /\/(events|memory-items|artifacts|schedules|members|session-agents)(\?|$)/;

const linkTexts = HOSTILE_TEXTS.filter((t) => /link|autolink|image/.test(t.name));

export interface HostileStandIn {
  url: string;
  origin: string;
  /** Each corpus entry with the answer members ("route member") it was sent in. */
  shown(): Map<string, Set<string>>;
  stop(): Promise<void>;
}

/** The route without its ids and query: "/workspace/sessions/:id/events". */
function family(path: string): string {
  return path
    .split('?')[0]
    .split('/')
    .map((part, i) => (i > 2 && /\d/.test(part) ? ':id' : part))
    .join('/');
}

export function startHostileStandIn(upstream: string): Promise<HostileStandIn> {
  const shown = new Map<string, Set<string>>();
  let next = 0;

  function rewrite(answer: unknown, path: string): unknown {
    const route = family(path);
    let longLine = LONG_LINED.test(path);
    let strings = 0;
    const note = (name: string, key: string) => {
      if (!shown.has(name)) shown.set(name, new Set());
      shown.get(name)!.add(`${route} ${key}`);
    };
    const hostile = (key: string): unknown => {
      strings++;
      if (WRONG_TYPED.test(path) && strings % 5 === 0) {
        const wrong = WRONG_TYPES[next++ % WRONG_TYPES.length];
        note(`wrong type: ${wrong.name}`, key);
        return wrong.value;
      }
      if (longLine && /text|content|body|summary|title|name|prompt/i.test(key)) {
        longLine = false;
        note(LONG_LINE.name, key);
        return LONG_LINE.text;
      }
      const pool = LINKS.test(key) ? linkTexts : HOSTILE_TEXTS;
      const entry = pool[next++ % pool.length];
      note(entry.name, key);
      return entry.text;
    };
    const walk = (value: unknown, key: string): unknown => {
      if (Array.isArray(value)) return value.map((item) => walk(item, key));
      if (typeof value === 'object' && value !== null)
        return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, walk(v, k)]));
      if (typeof value !== 'string' || KEPT.test(key) || value === '') return value;
      // Texts that hold JSON (a stored profile, say) are rewritten inside.
      if (value.startsWith('{')) {
        try {
          return JSON.stringify(walk(JSON.parse(value), key));
        } catch {
          // Not JSON after all: a text like any other.
        }
      }
      return hostile(key);
    };
    const rewritten = walk(answer, '');
    // The task list carries one output nested deeper than any parser's recursion allows.
    const items = (rewritten as { data?: { items?: Record<string, unknown>[] } })?.data?.items;
    if (route.endsWith('/tasks') && Array.isArray(items) && items[0]) {
      items[0].outputJson = deeplyNested(10_000);
      note('nested 10 000 deep', `${route} outputJson`);
    }
    return rewritten;
  }

  function forward(req: IncomingMessage, res: ServerResponse, body: Buffer) {
    const target = new URL(req.url ?? '/', upstream);
    const headers = { ...req.headers, host: target.host };
    const onward = request(target, { method: req.method, headers }, (answer) => {
      const chunks: Buffer[] = [];
      const type = String(answer.headers['content-type'] ?? '');
      if (!type.includes('json') || UNTOUCHED.test(target.pathname)) {
        res.writeHead(answer.statusCode ?? 502, answer.headers);
        answer.pipe(res);
        return;
      }
      answer.on('data', (c: Buffer) => chunks.push(c));
      answer.on('end', () => {
        let out = Buffer.concat(chunks);
        try {
          const text = JSON.stringify(rewrite(JSON.parse(out.toString('utf8')), req.url ?? '/'));
          out = Buffer.concat(
            text
              .split(INVALID_UTF8_MARK)
              .flatMap((part, i) =>
                i === 0 ? [Buffer.from(part)] : [INVALID_UTF8_BYTES, Buffer.from(part)],
              ),
          );
        } catch {
          // Not JSON: sent as it came.
        }
        const headers = { ...answer.headers, 'content-length': String(out.length) };
        delete headers['transfer-encoding'];
        res.writeHead(answer.statusCode ?? 502, headers);
        res.end(out);
      });
    });
    onward.on('error', () => res.writeHead(502).end());
    onward.end(body);
  }

  const server = createServer((req, res) => {
    const chunks: Buffer[] = [];
    req.on('data', (c: Buffer) => chunks.push(c));
    req.on('end', () => forward(req, res, Buffer.concat(chunks)));
  });
  return new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address() as AddressInfo;
      const origin = `http://127.0.0.1:${port}`;
      done({
        url: origin,
        origin,
        shown: () => shown,
        stop: () =>
          new Promise((closed) => {
            server.closeAllConnections();
            server.close(() => closed());
          }),
      });
    });
  });
}
