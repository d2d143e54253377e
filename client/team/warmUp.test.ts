import { describe, expect, it } from 'vitest';
import type { ChatSession } from '../core';
import { keysFilledBy, namedAnswers, sortedKeys } from '../core/testing/warmUp';
import { targetGroupId, warmUpTeam, type TeamWarmUpReads } from './warmUp';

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

const A = 'http://127.0.0.1:8080';

describe('team tab warm-up', () => {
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

  const ops = namedAnswers<TeamWarmUpReads>(
    ['agentBoard', 'agentCatalog', 'agentLibrarySummary', 'workspaceMembers'],
    { workspaceHome: home },
  );

  it.each([
    [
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
      { backendUrl: A, projectId: null, sessionId: 'g2' },
      [
        ['agent-board', 'g2'],
        ['agent-catalog', A],
        ['agent-library-summary', 'g2'],
        ['workspace-home', A],
        ['workspace-members', A],
      ],
    ],
  ])('with %j fills its keys', async (ctx, keys) => {
    expect(await keysFilledBy((cache) => warmUpTeam(cache, ctx, ops))).toEqual(sortedKeys(keys));
  });
});
