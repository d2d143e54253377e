import { describe, expect, it } from 'vitest';
import { keysFilledBy, namedAnswers, sortedKeys } from '../core/testing/warmUp';
import { warmUpDiscover, type DiscoverWarmUpReads } from './warmUp';

const A = 'http://127.0.0.1:8080';
const names = [
  'agentBoard',
  'listApprovals',
  'listArtifacts',
  'listMemoryItems',
  'listTasks',
  'neuralOverview',
  'reports',
];

describe('Discover tab warm-up', () => {
  it.each([
    [
      { backendUrl: A, projectId: null, sessionId: null },
      [
        ['approvals', A, null],
        ['neural-overview', A],
        ['reports', A, null],
      ],
    ],
    [
      { backendUrl: A, projectId: 'p1', sessionId: 's1' },
      [
        ['agent-board', A, 's1'],
        ['approvals', A, 's1'],
        ['artifacts', A, 'p1', 's1'],
        ['memory-items', A, 'p1'],
        ['neural-overview', A],
        ['reports', A, 's1'],
        ['session-tasks', A, 's1'],
      ],
    ],
  ])('with %j fills its keys', async (ctx, keys) => {
    const ops = namedAnswers<DiscoverWarmUpReads>(names);
    expect(await keysFilledBy((cache) => warmUpDiscover(cache, ctx, ops))).toEqual(
      sortedKeys(keys),
    );
  });

  it('a failing read does not stop the others', async () => {
    const ops = namedAnswers<DiscoverWarmUpReads>(names);
    ops.neuralOverview = async () => {
      throw new Error('down');
    };
    const ctx = { backendUrl: A, projectId: null, sessionId: null };
    expect(await keysFilledBy((cache) => warmUpDiscover(cache, ctx, ops))).toEqual(
      sortedKeys([
        ['approvals', A, null],
        ['reports', A, null],
      ]),
    );
  });
});
