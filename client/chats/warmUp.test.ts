import { expect, it } from 'vitest';
import { keysFilledBy, namedAnswers, sortedKeys } from '../core/testing/warmUp';
import { warmUpChats, type ChatsWarmUpReads } from './warmUp';

const A = 'http://127.0.0.1:8080';

it('the chats tab warm-up fills the workspace home and the bootstrap', async () => {
  const ops = namedAnswers<ChatsWarmUpReads>(['workspaceHome', 'workspaceBootstrap']);
  const ctx = { backendUrl: A, projectId: null, sessionId: null };
  expect(await keysFilledBy((cache) => warmUpChats(cache, ctx, ops))).toEqual(
    sortedKeys([['bootstrap'], ['workspace-home', A]]),
  );
});
