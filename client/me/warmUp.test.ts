import { expect, it } from 'vitest';
import { keysFilledBy, namedAnswers, sortedKeys } from '../core/testing/warmUp';
import { warmUpMe, type MeWarmUpReads } from './warmUp';

const A = 'http://127.0.0.1:8080';

it('the Me tab warm-up fills its keys', async () => {
  const ops = namedAnswers<MeWarmUpReads>([
    'agentLibrarySummary',
    'connectorProviders',
    'neuralOverview',
    'notifications',
    'usageSummary',
    'workspaceBootstrap',
    'workspaceHome',
    'workspaceMembers',
  ]);
  const ctx = { backendUrl: A, projectId: null, sessionId: null };
  expect(await keysFilledBy((cache) => warmUpMe(cache, ctx, ops))).toEqual(
    sortedKeys([
      ['agent-library-summary', A],
      ['bootstrap'],
      ['native-connectors-providers', A],
      ['neural-overview', A],
      ['notifications', A],
      ['usage'],
      ['workspace-home', A],
      ['workspace-members', A],
    ]),
  );
});
