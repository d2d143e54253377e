import { describe, expect, it, vi } from 'vitest';
import type {
  ActionApproval,
  ReportEntry,
  SessionAgent,
  TeammateGrowth,
  WorkspaceTask,
} from '../core';
import { ProfessionCatalogue } from '../core';
import { testTask } from '../core/testing/tasks';
import { outputsLine } from './briefRules';
import {
  activeTeammates,
  approvalsEntrance,
  followEntrance,
  movingTasks,
  reportEntrance,
  tasksEntrance,
} from './discoverRules';
import { growthFigure, teammateFor } from './growthRules';
import { startOfLocalDay, startOfLocalWeek } from './periods';

const task = (id: string, status: WorkspaceTask['status']) => testTask({ id, status });

function agent(agentId: string, fields: Partial<SessionAgent> = {}): SessionAgent {
  return { agentId, name: agentId, avatar: 'A', state: 'idle', ...fields };
}

function report(taskId: string): ReportEntry {
  return { id: taskId || 'r', taskId, title: 'T', summary: 'S', createdAt: '' };
}

describe('Discover entrances', () => {
  it.each([
    [
      'the first pending approval that names its task',
      [
        { id: 'a', status: 'APPROVED', taskId: 't0' },
        { id: 'b', status: 'PENDING' },
        { id: 'c', status: 'PENDING', taskId: 't2' },
        { id: 'd', status: 'PENDING', taskId: 't3' },
      ],
      { kind: 'audit', taskId: 't2' },
    ],
    [
      'the approvals page when no pending approval names a task',
      [
        { id: 'b', status: 'PENDING', taskId: '' },
        { id: 'a', status: 'REJECTED', taskId: 't0' },
      ],
      { kind: 'route', path: '/approvals' },
    ],
    ['the approvals page when nothing is pending', [], { kind: 'route', path: '/approvals' }],
  ] as [string, ActionApproval[], unknown][])('approvals lead to %s', (_, approvals, expected) => {
    expect(approvalsEntrance(approvals)).toEqual(expected);
  });

  it('reports open their task, else the team activity drawer; tasks open the first task, else the chats', () => {
    expect(reportEntrance(report('t1'))).toEqual({ kind: 'audit', taskId: 't1' });
    expect(reportEntrance(report(''))).toEqual({ kind: 'drawer', drawer: 'neural' });
    expect(reportEntrance(undefined)).toEqual({ kind: 'drawer', drawer: 'neural' });
    expect(tasksEntrance([task('t9', 'SUCCESS'), task('t8', 'RUNNING')])).toEqual({
      kind: 'audit',
      taskId: 't9',
    });
    expect(tasksEntrance([])).toEqual({ kind: 'route', path: '/chats' });
  });

  it('follows each kind of entrance with its own action', () => {
    const actions = { setTaskAuditId: vi.fn(), setOpenDrawer: vi.fn(), navigate: vi.fn() };
    followEntrance({ kind: 'audit', taskId: 't1' }, actions);
    followEntrance({ kind: 'drawer', drawer: 'neural' }, actions);
    followEntrance({ kind: 'route', path: '/chats' }, actions);
    expect(actions.setTaskAuditId).toHaveBeenCalledWith('t1');
    expect(actions.setOpenDrawer).toHaveBeenCalledWith('neural');
    expect(actions.navigate).toHaveBeenCalledWith('/chats');
  });

  it('counts moving tasks and working teammates', () => {
    const statuses: WorkspaceTask['status'][] = [
      'QUEUED',
      'RUNNING',
      'BLOCKED',
      'PAUSED',
      'SUCCESS',
      'FAILED',
      'CANCELLED',
    ];
    expect(movingTasks(statuses.map((s) => task(s, s))).map((t) => t.status)).toEqual([
      'QUEUED',
      'RUNNING',
      'BLOCKED',
      'PAUSED',
    ]);
    const team = [agent('a', { state: 'running' }), agent('b'), agent('c', { state: 'running' })];
    expect(activeTeammates(team).map((a) => a.agentId)).toEqual(['a', 'c']);
  });
});

describe('boss brief outputs line', () => {
  it.each([
    [{ docs: 5, commits: 8, emails: 2 }, 'en', '5 docs · 8 commits · 2 emails drafted'],
    [{ docs: 1, commits: 1, emails: 1 }, 'en', '1 doc · 1 commit · 1 email drafted'],
    [{ docs: 0, commits: 0, emails: 0 }, 'en', '0 docs · 0 commits · 0 emails drafted'],
    [{ docs: 5, commits: 8, emails: 2 }, 'zh', '5 篇文档 · 8 次提交 · 2 封邮件草稿'],
  ] as const)('%o in %s', (counts, locale, expected) => {
    expect(outputsLine(counts, locale)).toBe(expected);
  });
});

describe('team growth', () => {
  const catalogue = (professionId: string, memberId: string) => {
    const profession = ProfessionCatalogue.byId(professionId)!;
    return { profession, member: profession.members.find((m) => m.id === memberId)! };
  };
  const growth = (fields: Partial<TeammateGrowth>): TeammateGrowth => ({
    agentId: 'sag',
    name: 'X',
    finishedTasks: 0,
    trainingEvents: 0,
    ...fields,
  });
  const week: TeammateGrowth[] = [
    growth({
      agentId: 's1',
      baseAgentId: 'intake',
      professionId: 'contract-review',
      finishedTasks: 2,
    }),
    growth({ agentId: 's2', baseAgentId: 'intake', professionId: 'founder', trainingEvents: 1 }),
    growth({
      agentId: 's3',
      baseAgentId: 'risk',
      professionId: 'contract-review',
      finishedTasks: 4,
    }),
    growth({
      agentId: 's4',
      baseAgentId: 'risk',
      professionId: 'customer-follow-up',
      trainingEvents: 3,
    }),
  ];

  it.each([
    ['a member whose id only one profession uses, from every chat', 'contract-review', 'intake', 3],
    ["a shared id, only from its own profession's chats", 'contract-review', 'risk', 4],
    ['the same shared id in the other profession', 'customer-follow-up', 'risk', 3],
    ['a member nobody worked as', 'founder', 'finance', 0],
  ])('sums finished tasks and training for %s', (_, professionId, memberId, expected) => {
    const { profession, member } = catalogue(professionId, memberId);
    expect(growthFigure(profession, member, week)).toBe(expected);
  });

  it('finds the chat teammate of a member by its id, else by the member it was made from', () => {
    const { profession, member } = catalogue('contract-review', 'risk');
    const direct = agent('risk', { lastGrowth: 'direct' });
    const made = agent('sag_1', { sourceAgentId: 'risk', lastGrowth: 'made' });
    expect(teammateFor(profession, member, [made, direct], () => undefined)).toBe(direct);
    expect(teammateFor(profession, member, [made], () => 'contract-review')).toBe(made);
    // "risk" is also a member of another profession: without knowing the chat's, no match.
    expect(teammateFor(profession, member, [made], () => undefined)).toBeUndefined();
    const intake = catalogue('contract-review', 'intake');
    const iris = agent('sag_2', { sourceAgentId: 'intake' });
    expect(teammateFor(intake.profession, intake.member, [iris], () => undefined)).toBe(iris);
  });
});

describe('periods', () => {
  it('start at local midnight; weeks on Monday', () => {
    const sunday = new Date(2026, 11, 20, 15, 30);
    expect(startOfLocalDay(sunday)).toEqual(new Date(2026, 11, 20));
    expect(startOfLocalWeek(sunday)).toEqual(new Date(2026, 11, 14));
    expect(startOfLocalWeek(new Date(2026, 11, 14, 0, 0, 1))).toEqual(new Date(2026, 11, 14));
    expect(startOfLocalWeek(new Date(2027, 0, 2))).toEqual(new Date(2026, 11, 28));
  });
});
