import { describe, expect, it, vi } from 'vitest';
import type {
  ActionApproval,
  CompanyProfile,
  Reminder,
  ReportEntry,
  SessionAgent,
  TeammateGrowth,
  WorkspaceTask,
} from '../core';
import { ProfessionCatalogue } from '../core';
import { testTask } from '../chats/testing/tasks';
import { newApprovalAlerts, partitionApprovals, riskOf } from './approvalRules';
import { outputsLine } from './briefRules';
import {
  activeTeammates,
  approvalsEntrance,
  followEntrance,
  movingTasks,
  reportEntrance,
  tasksEntrance,
} from './discoverRules';
import { goalsEdits, profileChanged, withNewEntry } from './goalsEditing';
import { growthFigure, teammateFor } from './growthRules';
import { aiPeople, avatarLetter, connectorFigures, conversationsThisMonth } from './meRules';
import { startOfLocalDay, startOfLocalWeek } from './periods';
import { chooseReminder, reminderDestination } from './reminderRules';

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

describe('Me figures', () => {
  it.each([
    [{ name: 'maya', email: 'x@y.z' }, 'M'],
    [{ email: 'quinn@example.com' }, 'Q'],
    [{ name: '', email: '' }, 'U'],
    [undefined, 'U'],
    [{ name: '张三' }, '张'],
  ])('avatar letter of %o is %s', (user, letter) => {
    expect(avatarLetter(user)).toBe(letter);
  });

  it.each([
    [10_000, 3],
    [6_000, 2],
    [1_999, 0],
    [0, 0],
  ])('%i tokens are %i conversations', (tokens, conversations) => {
    expect(conversationsThisMonth(tokens)).toBe(conversations);
  });

  it('counts AI people from the library, else once per distinct active AI member', () => {
    const members = [
      { id: 'u1', kind: 'HUMAN', name: 'Me' },
      { id: 's1', kind: 'AI_AGENT', name: 'Iris', sourceAgentId: 'intake' },
      { id: 's2', kind: 'AI_AGENT', name: 'IRIS', baseAgentId: 'intake' },
      { id: 's3', kind: 'AI_AGENT', name: 'Rex', baseAgentId: 'risk' },
      { id: 's4', kind: 'AI_AGENT', name: 'Sana', archived: true },
      { id: 's5', kind: 'AI_AGENT', name: 'Custom' },
    ];
    expect(aiPeople({ joinedAiCount: 7 }, members)).toBe(7);
    expect(aiPeople({ joinedAiCount: 0 }, members)).toBe(3);
    expect(aiPeople(undefined, undefined)).toBe(0);
  });

  it('tells the runtime state from the connector catalogue', () => {
    expect(connectorFigures(undefined).runtime).toBe('unknown');
    const providers = [{ configured: true }, { configured: false }, {}];
    expect(connectorFigures({ providers, runtimeReady: true })).toEqual({
      total: 3,
      configured: 1,
      runtime: 'ready',
    });
    expect(connectorFigures({ providers, storageReady: false }).runtime).toBe('not-ready');
    expect(connectorFigures({}).runtime).toBe('ready');
  });
});

describe('company goals editing', () => {
  const profile: CompanyProfile = {
    vision: 'Chat-first · 聊天优先',
    mission: '',
    values: ['Chat-first · 聊天优先', 'Module-first'],
    priorities: [{ id: 'p1', title: 'Ship', status: 'now', owner: 'Ann' }],
    goals: [{ id: 'g1', title: 'Launch', metric: 'Live' }],
  };

  it('replaces the whole stored text with what was typed, leaving the rest alone', () => {
    const typed = goalsEdits.value(profile, 0, 'Chat-firstX');
    expect(typed.values).toEqual(['Chat-firstX', 'Module-first']);
    expect(profile.values[0]).toBe('Chat-first · 聊天优先');
    expect(goalsEdits.vision(profile, '愿景').vision).toBe('愿景');
    const p = goalsEdits.priorityStatus(
      goalsEdits.priorityTitle(profile, 0, 'Ship it'),
      0,
      'later',
    );
    expect(p.priorities).toEqual([{ id: 'p1', title: 'Ship it', status: 'later', owner: 'Ann' }]);
    expect(goalsEdits.goalMetric(profile, 0, 'Users').goals).toEqual([
      { id: 'g1', title: 'Launch', metric: 'Users' },
    ]);
  });

  it('adds entries with the default text of the locale and time-stamped ids', () => {
    const now = 1_700_000_000_000;
    const stamp = now.toString(36);
    expect(withNewEntry(profile, 'values', 'zh', now).values.at(-1)).toBe('新的价值观');
    expect(withNewEntry(profile, 'priorities', 'en', now).priorities.at(-1)).toEqual({
      id: `p${stamp}`,
      title: 'New priority',
      status: 'next',
    });
    expect(withNewEntry(profile, 'goals', 'zh', now).goals.at(-1)).toEqual({
      id: `g${stamp}`,
      title: '新的目标',
    });
  });

  it('tells deliveries apart by content', () => {
    expect(profileChanged(undefined, profile)).toBe(true);
    expect(profileChanged(profile, structuredClone(profile))).toBe(false);
    expect(profileChanged(profile, goalsEdits.mission(profile, 'x'))).toBe(true);
  });
});

describe('reminders banner', () => {
  const reminder = (kind: string, fields: Partial<Reminder> = {}): Reminder => ({
    id: kind,
    kind,
    message: kind,
    count: 1,
    ...fields,
  });

  it('shows the reminder of the highest-priority kind with the count of the others', () => {
    expect(chooseReminder([])).toBeNull();
    const one = chooseReminder([reminder('PENDING', { message: '1 approval waiting' })]);
    expect(one?.reminder.message).toBe('1 approval waiting');
    expect(one?.more).toBe(0);
    const both = chooseReminder([reminder('PENDING'), reminder('BLOCKED')]);
    expect(both?.reminder.kind).toBe('BLOCKED');
    expect(both?.more).toBe(1);
    const sameKind = chooseReminder([
      reminder('LIVE', { id: 'first' }),
      reminder('LIVE', { id: 'second' }),
      reminder('BOSS_BRIEF'),
    ]);
    expect(sameKind?.reminder.kind).toBe('BOSS_BRIEF');
    expect(
      chooseReminder([reminder('LIVE', { id: 'first' }), reminder('LIVE', { id: 'second' })])
        ?.reminder.id,
    ).toBe('first');
    // A kind the client does not know is left out.
    expect(chooseReminder([reminder('SOMETHING_NEW')])).toBeNull();
    expect(chooseReminder([reminder('SOMETHING_NEW'), reminder('GOVERNANCE')])?.more).toBe(0);
  });

  it.each([
    ['BLOCKED', undefined, '/approvals'],
    ['PENDING', 's1', '/approvals'],
    ['BOSS_BRIEF', undefined, '/discover/boss-brief'],
    ['TEAM_GROWTH', 's1', '/discover/team-growth'],
    ['LIVE', undefined, '/discover'],
    ['LIVE', 's1', '/sessions/s1/info'],
    ['PERMISSION', 'a/b c', '/sessions/a%2Fb%20c/info'],
    ['GOVERNANCE', '', '/discover'],
  ])('a %s reminder with chat %s leads to %s', (kind, sessionId, path) => {
    expect(reminderDestination(reminder(kind, { sessionId }))).toBe(path);
  });
});

describe('approvals', () => {
  const approval = (id: string, status: string, fields: ActionApproval = {}): ActionApproval => ({
    id,
    status,
    ...fields,
  });

  it('lists pending ones and the first eight decided ones, in server order', () => {
    const decided = Array.from({ length: 10 }, (_, i) =>
      approval(`d${i}`, i % 2 ? 'APPROVED' : 'REJECTED'),
    );
    const { pending, decided: listed } = partitionApprovals([
      approval('p1', 'PENDING'),
      approval('p3', 'pending'),
      ...decided,
      approval('p2', 'PENDING'),
    ]);
    expect(pending.map((a) => a.id)).toEqual(['p1', 'p2']);
    expect(listed.map((a) => a.id)).toEqual(['p3', 'd0', 'd1', 'd2', 'd3', 'd4', 'd5', 'd6']);
  });

  it.each([
    ['HIGH', 'HIGH'],
    ['MEDIUM', 'MEDIUM'],
    ['LOW', 'LOW'],
    ['high', 'LOW'],
    [undefined, 'LOW'],
  ])('risk %s shows as %s', (riskLevel, shown) => {
    expect(riskOf({ riskLevel })).toBe(shown);
  });

  it('alerts each pending approval once, titled with the approval', () => {
    const first = newApprovalAlerts(
      new Set(),
      [
        approval('a1', 'PENDING', {
          summary: 'Send the offer',
          agentName: 'Iris',
          professionLabel: 'Contract Review · 合同审查',
          context: 'To Acme',
        }),
        approval('a0', 'APPROVED', { summary: 'Old' }),
      ],
      'en',
    );
    expect(first.alerts).toEqual([
      { id: 'approval:a1', title: 'Send the offer', body: 'Iris · Contract Review\nTo Acme' },
    ]);
    const second = newApprovalAlerts(
      first.seen,
      [approval('a2', 'PENDING', { agentName: 'Rex' }), approval('a1', 'PENDING')],
      'zh',
    );
    expect(second.alerts).toEqual([{ id: 'approval:a2', title: '需要你确认', body: 'Rex' }]);
    // Once decided, an approval is forgotten.
    expect([...newApprovalAlerts(second.seen, [approval('a2', 'PENDING')], 'en').seen]).toEqual([
      'a2',
    ]);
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
