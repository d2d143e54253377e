import { describe, expect, it } from 'vitest';
import type { ActionApproval, Reminder } from '../core';
import { newApprovalAlerts, partitionApprovals, riskOf } from './approvalRules';
import { chooseReminder, reminderDestination } from './reminderRules';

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
