// Reads a Server-Sent Events stream as fetch delivers it: chunks of bytes (or text) cut anywhere,
// inside a UTF-8 character or between the CR and LF of a line end included. It follows the
// event-stream rules browsers use for EventSource: lines end with CRLF, LF or CR; one leading
// byte order mark is dropped; a line starting with ":" is a comment; `data` lines join with line
// breaks; the last event id persists from event to event until an `id` line changes it (an id
// holding NUL is ignored); `retry` takes only digits; an event without data is not dispatched;
// an event the stream ends in the middle of is dropped.

export type SseItem =
  /** A dispatched event; `lastEventId` is the id a reconnect would send after it. */
  | { kind: 'event'; type: string; data: string; lastEventId: string }
  /** A comment line (servers send them as heartbeats). */
  | { kind: 'comment'; text: string }
  /** The server's advice on how long to wait before reconnecting, in milliseconds. */
  | { kind: 'retry'; ms: number };

export interface SseReader {
  /** Feeds the next chunk of one connection; returns what it completed, in order. */
  push(chunk: Uint8Array | string): SseItem[];
  /** The id to send as Last-Event-ID when reconnecting. */
  readonly lastEventId: string;
}

/** A reader for one connection; `lastEventId` carries the id over from the connection before. */
export function createSseReader(lastEventId = ''): SseReader {
  const decoder = new TextDecoder('utf-8'); // drops a leading BOM, keeps split characters for later
  let started = false; // whether any text came yet (a BOM counts only first)
  let partial = ''; // the line not yet ended
  let afterCR = false; // the last text ended in CR: an LF right after it ends nothing more
  let data = '';
  let type = '';
  let idBuffer = lastEventId;
  let lastId = lastEventId;

  function line(text: string, out: SseItem[]): void {
    if (text === '') {
      lastId = idBuffer;
      if (data !== '') {
        out.push({
          kind: 'event',
          type: type || 'message',
          data: data.slice(0, -1),
          lastEventId: lastId,
        });
      }
      data = '';
      type = '';
      return;
    }
    const colon = text.indexOf(':');
    if (colon === 0) {
      out.push({ kind: 'comment', text: text.slice(1).replace(/^ /, '') });
      return;
    }
    const field = colon < 0 ? text : text.slice(0, colon);
    const value = colon < 0 ? '' : text.slice(colon + 1).replace(/^ /, '');
    switch (field) {
      case 'event':
        type = value;
        break;
      case 'data':
        data += `${value}\n`;
        break;
      case 'id':
        if (!value.includes('\0')) idBuffer = value;
        break;
      case 'retry':
        if (/^[0-9]+$/.test(value)) out.push({ kind: 'retry', ms: Number(value) });
        break;
      default: // unknown fields are ignored
    }
  }

  function text(chunk: string): SseItem[] {
    const out: SseItem[] = [];
    // An empty chunk (or bytes that only begin a character) must not forget a CR that ended
    // the chunk before: the LF after it may still come.
    if (chunk === '') return out;
    if (!started && chunk !== '') {
      started = true;
      if (chunk.startsWith('\uFEFF')) chunk = chunk.slice(1);
    }
    let from = 0;
    if (afterCR && chunk.startsWith('\n')) from = 1;
    afterCR = false;
    for (let i = from; i < chunk.length; i++) {
      const c = chunk.charCodeAt(i);
      if (c !== 0x0a && c !== 0x0d) continue;
      line(partial + chunk.slice(from, i), out);
      partial = '';
      if (c === 0x0d) {
        if (i + 1 === chunk.length) afterCR = true;
        else if (chunk.charCodeAt(i + 1) === 0x0a) i++;
      }
      from = i + 1;
    }
    partial += chunk.slice(from);
    return out;
  }

  return {
    push(chunk) {
      if (typeof chunk === 'string') return text(chunk);
      // The decoder already dropped a leading BOM of the bytes.
      const decoded = decoder.decode(chunk, { stream: true });
      if (decoded !== '') started = true;
      return text(decoded);
    },
    get lastEventId() {
      return lastId;
    },
  };
}
