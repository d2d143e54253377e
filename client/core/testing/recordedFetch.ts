// A stand-in for fetch that records every request and answers from a table of routes.
import { vi } from 'vitest';

export interface RecordedRequest {
  method: string;
  url: string;
  /** Path with its query string, without the server address. */
  path: string;
  pathname: string;
  query: Record<string, string>;
  headers: Record<string, string>;
  credentials?: RequestCredentials;
  /** Parsed JSON body; undefined when there was none. */
  json?: unknown;
  rawBody?: unknown;
}

export interface Reply {
  status?: number;
  body?: unknown;
  /** Sent as it is instead of JSON. */
  text?: string;
}

export type Responder = (req: RecordedRequest) => Reply | Error | undefined;

export interface RecordedFetch {
  calls: RecordedRequest[];
  /** Requests for this method and pathname (query ignored). */
  on(
    method: string,
    pathname: string,
    reply: Reply | Error | ((req: RecordedRequest) => Reply),
  ): void;
  restore(): void;
}

/** Replaces globalThis.fetch until `restore`; unmatched requests answer 200 with `{}`. */
export function installRecordedFetch(fallback?: Responder): RecordedFetch {
  const original = globalThis.fetch;
  const routes: {
    method: string;
    pathname: string;
    reply: Reply | Error | ((req: RecordedRequest) => Reply);
  }[] = [];
  const calls: RecordedRequest[] = [];

  const fake = vi.fn(async (input: RequestInfo | URL, init: RequestInit = {}) => {
    const url = new URL(String(input));
    const headers: Record<string, string> = {};
    const rawHeaders = init.headers ?? {};
    if (rawHeaders instanceof Headers) rawHeaders.forEach((v, k) => (headers[k] = v));
    else Object.assign(headers, rawHeaders as Record<string, string>);
    let json: unknown;
    if (typeof init.body === 'string') {
      try {
        json = JSON.parse(init.body);
      } catch {
        json = undefined;
      }
    }
    const req: RecordedRequest = {
      method: (init.method ?? 'GET').toUpperCase(),
      url: url.href,
      path: `${url.pathname}${url.search}`,
      pathname: url.pathname,
      query: Object.fromEntries(url.searchParams),
      headers,
      credentials: init.credentials,
      json,
      rawBody: init.body,
    };
    calls.push(req);
    const route = [...routes]
      .reverse()
      .find((r) => r.method === req.method && r.pathname === req.pathname);
    let reply: Reply | Error | undefined;
    if (route) reply = typeof route.reply === 'function' ? route.reply(req) : route.reply;
    else reply = fallback?.(req);
    if (reply instanceof Error) throw reply;
    const r = reply ?? { status: 200, body: {} };
    const text = r.text ?? (r.body === undefined ? '' : JSON.stringify(r.body));
    const status = r.status ?? 200;
    const nullBody = [204, 205, 304].includes(status);
    return new Response(nullBody ? null : text, { status });
  });
  globalThis.fetch = fake as unknown as typeof fetch;
  return {
    calls,
    on(method, pathname, reply) {
      routes.push({ method: method.toUpperCase(), pathname, reply });
    },
    restore() {
      globalThis.fetch = original;
    },
  };
}
