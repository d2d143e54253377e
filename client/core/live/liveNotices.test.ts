import { QueryClient } from '@tanstack/react-query';
import { describe, expect, it } from 'vitest';
import { cacheKeys } from '../cacheKeys';
import { cacheTargetsOf, readNotice, replyDeltaOf, type LiveNotice } from './liveNotices';

const U = 'http://127.0.0.1:8080';

// Every shape of key the screens read, with the chat "s1" open and another chat "s2" cached.
const CACHED: (readonly unknown[])[] = [
  cacheKeys.workspaceHome(U),
  cacheKeys.workspaceHomeBare(),
  cacheKeys.keptProjects(U),
  cacheKeys.bootstrap(),
  cacheKeys.usage(),
  cacheKeys.workspaceMembers(U),
  cacheKeys.librarySummaryOfChat('s1'),
  cacheKeys.librarySummaryOfServer(U),
  cacheKeys.notifications(),
  cacheKeys.notificationsOfServer(U),
  cacheKeys.chatDetail(U, 's1'),
  cacheKeys.keptChatRecord(U, 's1'),
  cacheKeys.chatDetail(U, 's2'),
  cacheKeys.chatTasks(U, 's1'),
  cacheKeys.chatTasks(U, 's2'),
  cacheKeys.chatAgents(U, 's1'),
  cacheKeys.chatAgentsBare('s1'),
  cacheKeys.keptChatMembers(U, 's1'),
  cacheKeys.chatMemory(U, 's1'),
  cacheKeys.chatSettings('s1'),
  cacheKeys.chatWorkflow(U, 's1'),
  cacheKeys.taskAudit(U, 't1'),
  cacheKeys.taskAudit(U, 't2'),
  cacheKeys.templates(U),
  cacheKeys.memberMemory(U, 'p1'),
  cacheKeys.memberOutputs(U, 'p1', 's1'),
  cacheKeys.reports(U, 's1'),
  cacheKeys.neuralOverview(U),
  cacheKeys.recentOutputs(U, 'p1', 's1'),
  cacheKeys.recentMemory(U, 'p1'),
  cacheKeys.outputsSummary(U, '2024-01-01'),
  cacheKeys.teamGrowth(U, '2024-01-01'),
  cacheKeys.approvals(),
  cacheKeys.approvalsOfChat(U, 's1'),
  cacheKeys.reminders(),
  cacheKeys.projectMemory(U, 'p1'),
  cacheKeys.projectMemoryCount(U, 'p1'),
  cacheKeys.outputs(U, 's1', 'p1'),
  cacheKeys.companyGoals(U, 'p1'),
  cacheKeys.connectorProviders(U),
  cacheKeys.connectorConnections(U),
  cacheKeys.schedules(U),
  cacheKeys.scheduleHealth(U),
];

/** The cached keys a notice marks stale, through the query cache's own matching. */
function staleAfter(name: string, data: Record<string, unknown>): string[] {
  const cache = new QueryClient();
  for (const key of CACHED) cache.setQueryData(key, 1);
  for (const { queryKey, exact } of cacheTargetsOf(U, { name, data })) {
    void cache.invalidateQueries({ queryKey, exact: exact ?? false, refetchType: 'none' });
  }
  return cache
    .getQueryCache()
    .getAll()
    .filter((q) => q.state.isInvalidated)
    .map((q) => (q.queryKey as unknown[]).filter((part) => part !== U).join(' '));
}

describe('live notices', () => {
  it.each<[string, Record<string, unknown>, string[]]>([
    [
      'chat-event',
      { sessionId: 's1', eventId: 'e1', change: 'added' },
      ['workspace-home', 'workspace-home', 'session-detail s1'],
    ],
    ['reply-delta', { sessionId: 's1', eventId: 'e1', at: 0, text: 'Hi' }, ['session-detail s1']],
    [
      'task-status',
      { sessionId: 's1', taskId: 't1', status: 'COMPLETED' },
      [
        'usage',
        'session-tasks s1',
        'native-task-audit t1',
        'reports s1',
        'neural-overview',
        'outputs-summary 2024-01-01',
        'team-growth 2024-01-01',
      ],
    ],
    ['task-audit', { taskId: 't2' }, ['native-task-audit t2']],
    [
      'chat',
      { sessionId: 's1', projectId: 'p1', change: 'renamed' },
      [
        'workspace-home',
        'workspace-home',
        'session-detail s1',
        'session-detail s1 chat',
        'group-settings s1',
      ],
    ],
    [
      'teammate',
      { sessionId: 's1', sessionAgentId: 'a1', change: 'changed' },
      [
        'workspace-members',
        'agent-library-summary s1',
        'agent-library-summary',
        'agent-board s1',
        'agent-board s1',
        'agent-board s1 members',
        'group-settings s1',
        'neural-overview',
      ],
    ],
    [
      'approval',
      { approvalId: 'ap1', sessionId: 's1', change: 'raised' },
      ['notifications', 'notifications', 'approvals', 'approvals s1', 'reminders'],
    ],
    ['chat-memory', { sessionId: 's1' }, ['session-memory s1']],
    [
      'project-memory',
      { projectId: 'p1', memoryId: 'm1', change: 'added' },
      [
        'member-profile-memory p1',
        'memory-items p1',
        'native-memory-items p1',
        'native-memory-items p1 count',
        'native-company-goals p1',
      ],
    ],
    [
      'output',
      { artifactId: 'o1', projectId: 'p1', sessionId: null, change: 'added' },
      [
        'member-profile-artifacts p1 s1',
        'artifacts p1 s1',
        'outputs-summary 2024-01-01',
        'native-artifacts s1 p1',
      ],
    ],
    [
      'schedule',
      { scheduleId: 'c1', change: 'fired' },
      ['native-schedules', 'native-schedules-health'],
    ],
    ['workflow', { sessionId: 's1' }, ['native-workflow s1']],
    [
      'project',
      { projectId: 'p1', change: 'created' },
      [
        'workspace-home',
        'workspace-home',
        'workspace-home projects',
        'bootstrap',
        'native-company-goals p1',
      ],
    ],
    [
      'connector',
      { providerId: 'github', change: 'added' },
      ['native-connectors-providers', 'native-connectors-connections'],
    ],
    ['ready', { lastEventId: 9 }, []],
    ['something-new', { sessionId: 's1' }, []],
  ])('%s marks exactly what shows it', (name, data, stale) => {
    expect(staleAfter(name, data).sort()).toEqual([...stale].sort());
  });

  it('marks the whole family when the notice names no chat, and everything on a reset', () => {
    expect(staleAfter('chat-event', { change: 'added' })).toEqual(
      expect.arrayContaining(['session-detail s1', 'session-detail s1 chat', 'session-detail s2']),
    );
    expect(staleAfter('task-status', { taskId: 't1' })).toEqual(
      expect.arrayContaining(['session-tasks s1', 'session-tasks s2']),
    );
    expect(staleAfter('reset', { reason: 'expired' })).toHaveLength(CACHED.length);
  });

  it('reads only notices whose data is a JSON object, and reply deltas with every field', () => {
    expect(readNotice('chat', '{"sessionId":"s1"}')).toEqual({
      name: 'chat',
      data: { sessionId: 's1' },
    });
    expect(readNotice('chat', 'not json')).toBeNull();
    expect(readNotice('chat', '[1]')).toBeNull();

    const delta = (data: Record<string, unknown>): LiveNotice => ({ name: 'reply-delta', data });
    const good = { sessionId: 's1', eventId: 'e1', at: 3, text: ' world' };
    expect(replyDeltaOf(delta(good))).toEqual(good);
    expect(replyDeltaOf(delta({ ...good, at: -1 }))).toBeNull();
    expect(replyDeltaOf(delta({ ...good, at: 1.5 }))).toBeNull();
    expect(replyDeltaOf(delta({ ...good, text: 7 }))).toBeNull();
    expect(replyDeltaOf(delta({ ...good, eventId: '' }))).toBeNull();
    expect(replyDeltaOf({ name: 'chat-event', data: good })).toBeNull();
  });
});
