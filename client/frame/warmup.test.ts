import { QueryClient } from '@tanstack/react-query';
import { describe, expect, it } from 'vitest';
import type { ChatSession } from '../core';
import type { TabId } from './navigation';
import {
  prefetchTab,
  targetGroupId,
  warmUpKey,
  type WarmUpContext,
  type WarmUpOperations,
} from './warmup';

const chat = (id: string, projectId: string, type: 'GROUP' | 'DIRECT'): ChatSession => ({
  id,
  projectId,
  type,
  name: id,
  lastMessageAt: '',
  unreadCount: 0,
});

const home = {
  projects: [],
  sessions: [chat('dm1', 'p1', 'DIRECT'), chat('g2', 'p2', 'GROUP'), chat('g1', 'p1', 'GROUP')],
};

// Every operation answers with its own name; the test reads which keys got filled.
function fakeOps(): WarmUpOperations {
  const names = [
    'agentBoard',
    'agentCatalog',
    'agentLibrarySummary',
    'connectorProviders',
    'listApprovals',
    'listArtifacts',
    'listMemoryItems',
    'listTasks',
    'neuralOverview',
    'notifications',
    'reports',
    'usageSummary',
    'workspaceBootstrap',
    'workspaceMembers',
  ];
  const ops: Record<string, unknown> = Object.fromEntries(names.map((n) => [n, async () => n]));
  ops.workspaceHome = async () => home;
  return ops as unknown as WarmUpOperations;
}

async function keysAfter(tab: TabId, ctx: WarmUpContext, ops = fakeOps()) {
  const cache = new QueryClient();
  await prefetchTab(cache, tab, ctx, ops);
  return cache
    .getQueryCache()
    .getAll()
    .filter((q) => q.state.status === 'success')
    .map((q) => JSON.stringify(q.queryKey))
    .sort();
}

const A = 'http://127.0.0.1:8080';

describe('tab warm-up', () => {
  it('keys are tab, address, project and chat joined by ":"', () => {
    expect(warmUpKey('team', { backendUrl: A, projectId: null, sessionId: 's' })).toBe(
      `team:${A}::s`,
    );
  });

  it.each([
    [{ backendUrl: A, projectId: null, sessionId: 'g1' }, 'g1'],
    [{ backendUrl: A, projectId: null, sessionId: 'dm1' }, 'g2'],
    [{ backendUrl: A, projectId: 'p1', sessionId: 'dm1' }, 'g1'],
    [{ backendUrl: A, projectId: 'p9', sessionId: null }, 'g2'],
  ])('target group of %j is %s', (ctx, group) => {
    expect(targetGroupId(home, ctx)).toBe(group);
  });

  it('no group chat at all gives none', () => {
    expect(
      targetGroupId(
        { projects: [], sessions: [chat('dm', 'p', 'DIRECT')] },
        { backendUrl: A, projectId: null, sessionId: null },
      ),
    ).toBeNull();
  });

  it.each<[TabId, WarmUpContext, unknown[][]]>([
    [
      'chats',
      { backendUrl: A, projectId: null, sessionId: null },
      [['bootstrap'], ['workspace-home', A]],
    ],
    [
      'team',
      { backendUrl: A, projectId: 'p1', sessionId: 'dm1' },
      [
        ['agent-board', 'dm1'],
        ['agent-board', 'g1'],
        ['agent-catalog', A],
        ['agent-library-summary', 'dm1'],
        ['agent-library-summary', 'g1'],
        ['workspace-home', A],
        ['workspace-members', A],
      ],
    ],
    [
      'team',
      { backendUrl: A, projectId: null, sessionId: 'g2' },
      [
        ['agent-board', 'g2'],
        ['agent-catalog', A],
        ['agent-library-summary', 'g2'],
        ['workspace-home', A],
        ['workspace-members', A],
      ],
    ],
    [
      'discover',
      { backendUrl: A, projectId: null, sessionId: null },
      [
        ['approvals', A, null],
        ['neural-overview', A],
        ['reports', A, null],
      ],
    ],
    [
      'discover',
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
    [
      'me',
      { backendUrl: A, projectId: null, sessionId: null },
      [
        ['agent-library-summary', A],
        ['bootstrap'],
        ['native-connectors-providers', A],
        ['neural-overview', A],
        ['notifications', A],
        ['usage'],
        ['workspace-home', A],
        ['workspace-members', A],
      ],
    ],
  ])('%s with %j fills its keys', async (tab, ctx, keys) => {
    expect(await keysAfter(tab, ctx)).toEqual(keys.map((k) => JSON.stringify(k)).sort());
  });

  it('a failing read does not stop the others', async () => {
    const ops = fakeOps();
    ops.neuralOverview = async () => {
      throw new Error('down');
    };
    const keys = await keysAfter(
      'discover',
      { backendUrl: A, projectId: null, sessionId: null },
      ops,
    );
    expect(keys).toEqual([
      JSON.stringify(['approvals', A, null]),
      JSON.stringify(['reports', A, null]),
    ]);
  });
});
