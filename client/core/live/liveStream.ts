// One live stream from a workspace server: asks `/health` whether the server has one, reads
// `/workspace/stream` with `fetch` (EventSource cannot send the bearer header), and keeps it open:
// a drop (network error, end of the stream, a refusal, 45 s without a word) waits as the
// reconnect policy says and connects again, resuming after the last event it saw.
import {
  createReconnectPolicy,
  INITIAL_RECONNECT_STATE,
  type ReconnectPolicy,
  type ReconnectState,
} from './reconnectPolicy';
import { createSseReader, type SseReader } from './sseReader';
import { readNotice, type LiveNotice } from './liveNotices';
import { readAuthToken } from '../transport';

export interface LiveStreamHandlers {
  /** The notices of one chunk, in order (a chunk often carries several). */
  onNotices(notices: readonly LiveNotice[]): void;
  /**
   * The stream has caught up (its `ready` notice): everything after comes as it happens.
   * `resumed` says whether it went on from an event seen before; when not, changes made before
   * it opened were never announced to this client.
   */
  onReady(resumed: boolean): void;
  /** The stream dropped; it connects again by itself. */
  onDrop(): void;
}

export interface LiveStreamDeps {
  fetch: typeof fetch;
  /** The bearer token to send, read at each connection. */
  token(): string | null;
  now(): number;
  setTimer(run: () => void, ms: number): unknown;
  clearTimer(timer: unknown): void;
  policy: ReconnectPolicy;
}

export type LiveStreamPhase =
  /** Not asked yet, or the last question went unanswered: `serverReachable` asks again. */
  | 'unknown'
  | 'probing'
  /** The server has no stream: nothing more is done. */
  | 'unsupported'
  | 'connecting'
  | 'open'
  | 'ready'
  | 'waiting'
  | 'closed';

export interface LiveStream {
  readonly phase: LiveStreamPhase;
  /**
   * The server answered the app's health check. The first call asks the server whether it has a
   * stream; a question that failed (say, the server went down meanwhile) is asked again on the
   * next call after `serverUnreachable`.
   */
  serverReachable(): void;
  serverUnreachable(): void;
  close(): void;
}

export const STREAM_PATH = '/workspace/stream';

const defaultDeps = (): LiveStreamDeps => ({
  fetch: (input, init) => fetch(input, init),
  token: readAuthToken,
  now: () => Date.now(),
  setTimer: (run, ms) => setTimeout(run, ms),
  clearTimer: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
  policy: createReconnectPolicy(),
});

/** Whether a `/health` answer says the server has the live stream. */
export function healthHasStream(body: unknown): boolean {
  if (typeof body !== 'object' || body === null) return false;
  const { stream, data } = body as { stream?: unknown; data?: unknown };
  if (stream === true) return true;
  return (
    typeof data === 'object' && data !== null && (data as { stream?: unknown }).stream === true
  );
}

/** A stream for the server at `base` (an address without a trailing slash). */
export function openLiveStream(
  base: string,
  handlers: LiveStreamHandlers,
  overrides: Partial<LiveStreamDeps> = {},
): LiveStream {
  const deps: LiveStreamDeps = { ...defaultDeps(), ...overrides };
  const { policy } = deps;
  let phase: LiveStreamPhase = 'unknown';
  let state: ReconnectState = INITIAL_RECONNECT_STATE;
  let reader: SseReader = createSseReader();
  let resumedFrom = '';
  let abort: AbortController | null = null;
  let timer: unknown;
  let timerSet = false;
  let reachable = false;
  // Each connection's callbacks check that they still belong to the current one.
  let attempt = 0;

  const clearTimer = () => {
    if (timerSet) deps.clearTimer(timer);
    timerSet = false;
  };
  const setTimerAt = (at: number | null, run: () => void) => {
    clearTimer();
    if (at === null) return;
    timer = deps.setTimer(run, Math.max(0, at - deps.now()));
    timerSet = true;
  };

  function probe(): void {
    phase = 'probing';
    const mine = ++attempt;
    deps.fetch(`${base}/health`, { method: 'GET', cache: 'no-store' }).then(
      async (response) => {
        let body: unknown = null;
        try {
          body = await response.json();
        } catch {
          // Not JSON: no stream.
        }
        if (mine !== attempt) return;
        if (!response.ok) {
          phase = 'unknown';
          return;
        }
        if (healthHasStream(body)) connect();
        else phase = 'unsupported';
      },
      () => {
        if (mine === attempt) phase = 'unknown';
      },
    );
  }

  // Handlers run outside the reading: an error in one surfaces without dropping the stream.
  const call = (handler: () => void) => {
    try {
      handler();
    } catch (error) {
      queueMicrotask(() => {
        throw error;
      });
    }
  };

  function drop(): void {
    attempt++; // what the connection still delivers is ignored
    abort?.abort();
    abort = null;
    state = policy.dropped(state, deps.now());
    phase = 'waiting';
    setTimerAt(policy.nextCheckAt(state), connect);
    call(handlers.onDrop);
  }

  // While open, the timer checks for silence at the policy's next check time.
  function watchSilence(mine: number): void {
    setTimerAt(policy.nextCheckAt(state), () => {
      timerSet = false;
      if (mine !== attempt) return;
      if (policy.silent(state, deps.now())) drop();
      else watchSilence(mine);
    });
  }

  function connect(): void {
    clearTimer();
    const mine = ++attempt;
    phase = 'connecting';
    state = policy.connecting(state);
    resumedFrom = reader.lastEventId;
    reader = createSseReader(resumedFrom);
    const controller = new AbortController();
    abort = controller;
    const headers: Record<string, string> = { Accept: 'text/event-stream' };
    const token = deps.token();
    if (token) headers.Authorization = `Bearer ${token}`;
    if (resumedFrom !== '') headers['Last-Event-ID'] = resumedFrom;
    const request = deps.fetch(`${base}${STREAM_PATH}`, {
      method: 'GET',
      headers,
      cache: 'no-store',
      credentials: 'include',
      signal: controller.signal,
    });
    void request.then(
      (response) => read(mine, response),
      () => {
        if (mine === attempt) drop();
      },
    );
  }

  async function read(mine: number, response: Response): Promise<void> {
    if (mine !== attempt) return;
    if (response.status === 404) {
      // A server without the stream after all: the polls go on as they are.
      attempt++;
      abort?.abort();
      phase = 'unsupported';
      clearTimer();
      call(handlers.onDrop);
      return;
    }
    if (!response.ok || !response.body) {
      drop();
      return;
    }
    phase = 'open';
    state = policy.opened(state, deps.now());
    watchSilence(mine);
    const chunks = response.body.getReader();
    try {
      for (;;) {
        const { done, value } = await chunks.read();
        if (mine !== attempt) return;
        if (done) break;
        state = policy.heard(state, deps.now());
        take(value);
      }
    } catch {
      if (mine !== attempt) return;
    }
    drop();
  }

  function take(chunk: Uint8Array): void {
    const notices: LiveNotice[] = [];
    let ready = false;
    for (const item of reader.push(chunk)) {
      if (item.kind === 'retry') state = policy.advised(state, item.ms);
      if (item.kind !== 'event') continue;
      const notice = readNotice(item.type, item.data);
      if (!notice) continue;
      if (notice.name === 'ready') ready = true;
      else notices.push(notice);
    }
    if (notices.length > 0) call(() => handlers.onNotices(notices));
    if (ready && phase === 'open') {
      phase = 'ready';
      call(() => handlers.onReady(resumedFrom !== ''));
    }
  }

  return {
    get phase() {
      return phase;
    },
    serverReachable() {
      if (reachable) return;
      reachable = true;
      if (phase === 'unknown') probe();
    },
    serverUnreachable() {
      reachable = false;
    },
    close() {
      attempt++;
      phase = 'closed';
      abort?.abort();
      abort = null;
      clearTimer();
    },
  };
}
