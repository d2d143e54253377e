// Keeps the query cache up to date from a workspace server's live stream: each notice marks the
// reads that show what changed, words of a streaming reply are added to the cached chat without
// a request, and while the stream is healthy the polls are only a slow safety net. Against a
// server without a stream nothing changes: no stream, the polls as they are.
import type { QueryClient } from '@tanstack/react-query';
import { cacheKeys } from '../cacheKeys';
import { addReplyText, type ChatDetail } from '../operations/chats';
import { pollClock, type PollClock } from '../pollClock';
import { readStored } from '../storage';
import { normalizeBackendUrl } from '../transport';
import {
  cacheTargetsOf,
  EVERYTHING,
  replyDeltaOf,
  type CacheTarget,
  type LiveNotice,
  type ReplyDelta,
} from './liveNotices';
import { openLiveStream, type LiveStreamDeps, type LiveStreamPhase } from './liveStream';

/**
 * The polls' shortest period while the stream is healthy. The stream announces every change, so
 * the polls only catch what a notice might have missed; a shown chat makes about ten reads per
 * round of polls, so ten minutes keep an idle window near sixty requests an hour.
 */
export const LIVE_SAFETY_NET_MS = 600_000;

/**
 * End-to-end tests push the safety net farther away under this storage key, to see that updates
 * arrive without it. Only a longer period than the usual one is taken.
 */
export const SAFETY_NET_TEST_KEY = 'zarnu.test.liveSafetyNetMs';

export function safetyNetMs(stored: string | null = readStored(SAFETY_NET_TEST_KEY)): number {
  const asked = Number(stored);
  return Number.isFinite(asked) && asked > LIVE_SAFETY_NET_MS ? asked : LIVE_SAFETY_NET_MS;
}

// Words that came before the cached chat could take them (its copy lacked the reply, or was being
// read again). More than this many for one chat are not kept: the chat is read again instead.
const MAX_HELD_DELTAS = 500;

export interface LiveUpdatesOptions {
  /** The server address as the store holds it: the cache keys carry it. */
  url: string;
  cache: QueryClient;
  clock?: PollClock;
  /** Told when the stream becomes healthy (caught up) and when it no longer is. */
  onHealthy?(healthy: boolean): void;
  stream?: Partial<LiveStreamDeps>;
}

export interface LiveUpdates {
  readonly phase: LiveStreamPhase;
  /** What the app's health check says of the server: reachable or not. */
  serverReachable(reachable: boolean): void;
  stop(): void;
}

export function startLiveUpdates(options: LiveUpdatesOptions): LiveUpdates {
  const { url, cache } = options;
  const clock = options.clock ?? pollClock;
  const address = normalizeBackendUrl(url);
  const held = new Map<string, ReplyDelta[]>();
  let unwatch: (() => void) | null = null;

  const invalidate = (targets: Iterable<CacheTarget>) => {
    for (const { queryKey, exact } of targets) {
      void cache.invalidateQueries({ queryKey, exact: exact ?? false });
    }
  };

  // Adds the words to the cached chat; false when the chat must be read first.
  const addWords = (delta: ReplyDelta): 'added' | 'held' | 'missing' => {
    const key = cacheKeys.chatDetail(url, delta.sessionId);
    const detail = cache.getQueryData<ChatDetail>(key);
    if (!detail) return 'missing';
    const change = addReplyText(address, detail, delta.eventId, delta.at, delta.text);
    if (change.kind === 'added') cache.setQueryData(key, change.detail);
    return change.kind;
  };

  // Reads the chat again unless a read is already under way; held words wait for its answer.
  const readChatAgain = (sessionId: string) => {
    const key = cacheKeys.chatDetail(url, sessionId);
    if (cache.getQueryState(key)?.fetchStatus === 'fetching') return;
    void cache.invalidateQueries({ queryKey: key, exact: true });
  };

  const hold = (delta: ReplyDelta) => {
    const list = held.get(delta.sessionId) ?? [];
    if (list.length >= MAX_HELD_DELTAS) {
      held.delete(delta.sessionId);
      readChatAgain(delta.sessionId);
      return;
    }
    list.push(delta);
    held.set(delta.sessionId, list);
    watchReads();
  };

  // After a read of a chat with held words: add those that now fit, keep the rest for the next.
  const takeHeld = (sessionId: string) => {
    const list = held.get(sessionId);
    if (!list) return;
    held.delete(sessionId);
    const left = list.filter((delta) => addWords(delta) === 'missing');
    if (left.length > 0) {
      held.set(sessionId, left);
      readChatAgain(sessionId);
    }
    if (held.size === 0) unwatchReads();
  };

  function watchReads(): void {
    unwatch ??= cache.getQueryCache().subscribe((event) => {
      if (event.type !== 'updated' || event.action.type !== 'success' || event.action.manual)
        return;
      const [family, keyUrl, sessionId, extra] = event.query.queryKey as unknown[];
      if (family !== 'session-detail' || keyUrl !== url || extra !== undefined) return;
      if (typeof sessionId === 'string') takeHeld(sessionId);
    });
  }
  function unwatchReads(): void {
    unwatch?.();
    unwatch = null;
  }

  const onNotices = (notices: readonly LiveNotice[]) => {
    // One chunk often names the same read several times: each is marked once.
    const targets = new Map<string, CacheTarget>();
    for (const notice of notices) {
      const delta = replyDeltaOf(notice);
      if (delta) {
        const words = held.has(delta.sessionId) ? 'missing' : addWords(delta);
        if (words !== 'missing') continue;
        // A chat nobody shows is only marked: it is read afresh when shown.
        const shown = cache
          .getQueryCache()
          .find({ queryKey: cacheKeys.chatDetail(url, delta.sessionId), exact: true })
          ?.isActive();
        if (shown) hold(delta);
        readChatAgain(delta.sessionId);
        continue;
      }
      if (notice.name === 'reset') held.clear();
      for (const target of cacheTargetsOf(url, notice)) {
        targets.set(JSON.stringify([target.queryKey, target.exact ?? false]), target);
      }
    }
    invalidate(targets.values());
  };

  const stream = openLiveStream(
    address,
    {
      onNotices,
      onReady(resumed) {
        // A stream that starts afresh was not told what changed before it opened.
        if (!resumed) invalidate(EVERYTHING);
        clock.slowTo(safetyNetMs());
        options.onHealthy?.(true);
      },
      onDrop() {
        clock.slowTo(null);
        options.onHealthy?.(false);
      },
    },
    options.stream,
  );

  return {
    get phase() {
      return stream.phase;
    },
    serverReachable(reachable) {
      if (reachable) stream.serverReachable();
      else stream.serverUnreachable();
    },
    stop() {
      stream.close();
      unwatchReads();
      held.clear();
      clock.slowTo(null);
      options.onHealthy?.(false);
    },
  };
}
