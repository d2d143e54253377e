// A stand-in workspace server for the live stream: answers `/health` as told and each
// `/workspace/stream` request with an event stream the test writes to (or a refusal).

const encoder = new TextEncoder();

export interface FakeStream {
  readonly headers: Readonly<Record<string, string>>;
  /** Whether the client hung up. */
  readonly aborted: boolean;
  /** Sends event-stream text as one chunk. */
  send(text: string): void;
  /** Ends the stream, as a server going away does. */
  end(): void;
}

export interface FakeStreamServer {
  readonly fetch: typeof fetch;
  /** Every path asked for, in order. */
  readonly paths: string[];
  /** The streams opened so far, newest last. */
  readonly streams: FakeStream[];
  /** What `/health` answers: a JSON body, a status without a body, or a network error. */
  health: { body: unknown } | { status: number } | 'unreachable';
  /** What the next stream requests answer: 200 with a stream, another status, or a network error. */
  stream: number | 'unreachable';
}

/** One SSE event as the server writes it. */
export function sseEvent(id: number, name: string, data: unknown): string {
  return `id: ${id}\nevent: ${name}\ndata: ${JSON.stringify(data)}\n\n`;
}

export function fakeStreamServer(base = 'http://server.test'): FakeStreamServer {
  const server: FakeStreamServer = {
    paths: [],
    streams: [],
    health: { body: { success: true, data: { status: 'ok', stream: true } } },
    stream: 200,
    fetch: async (input, init) => {
      const url = String(input);
      const path = url.startsWith(base) ? url.slice(base.length) : url;
      server.paths.push(path);
      if (path === '/health') {
        const { health } = server;
        if (health === 'unreachable') throw new TypeError('Failed to fetch');
        if ('status' in health) return new Response(null, { status: health.status });
        return Response.json(health.body);
      }
      if (path !== '/workspace/stream') return new Response(null, { status: 404 });
      if (server.stream === 'unreachable') throw new TypeError('Failed to fetch');
      if (server.stream !== 200) return new Response(null, { status: server.stream });
      return new Response(openStream(init), {
        headers: { 'Content-Type': 'text/event-stream' },
      });
    },
  };

  function openStream(init: RequestInit | undefined): ReadableStream<Uint8Array> {
    let controller: ReadableStreamDefaultController<Uint8Array> | null = null;
    let aborted = false;
    const stream: FakeStream = {
      headers: { ...(init?.headers as Record<string, string> | undefined) },
      get aborted() {
        return aborted;
      },
      send(text) {
        controller?.enqueue(encoder.encode(text));
      },
      end() {
        controller?.close();
        controller = null;
      },
    };
    init?.signal?.addEventListener('abort', () => {
      aborted = true;
      controller?.error(new DOMException('The operation was aborted.', 'AbortError'));
      controller = null;
    });
    server.streams.push(stream);
    return new ReadableStream<Uint8Array>({
      start(c) {
        controller = c;
      },
    });
  }

  return server;
}
