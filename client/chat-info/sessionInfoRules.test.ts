import { describe, expect, it } from 'vitest';
import type { SessionAgent } from '../core';
import {
  currentProfession,
  cycleLabel,
  governanceCycle,
  memberAtWork,
  nextInCycle,
  renameTitle,
  reportPolicyCycle,
} from './sessionInfoRules';

describe('chat information rules', () => {
  it('three presses of the report style come back to where they started', () => {
    const seen = ['on_complete'];
    for (let i = 0; i < 3; i += 1) seen.push(nextInCycle(reportPolicyCycle, seen[i]));
    expect(seen).toEqual(['on_complete', 'always', 'silent', 'on_complete']);
    expect(seen.map((v) => cycleLabel(reportPolicyCycle, v, 'zh'))).toEqual([
      '做完就说',
      '随时',
      '我问才说',
      '做完就说',
    ]);
  });

  it.each([
    [governanceCycle, 'strict', 'relaxed', 'Often'],
    [governanceCycle, 'relaxed', 'normal', 'Rarely'],
    [governanceCycle, 'paranoid', 'normal', 'Important things'],
    [reportPolicyCycle, '', 'on_complete', 'When done'],
  ])('from %#: %s moves to %s and reads %s', (cycle, value, next, label) => {
    expect(nextInCycle(cycle, value)).toBe(next);
    expect(cycleLabel(cycle, value, 'en')).toBe(label);
  });

  it.each([
    ['Launch', ' Launch  ', null],
    ['Launch', '   ', null],
    ['Launch', ' Launch room ', 'Launch room'],
  ])('renaming %j to %j sends %j', (current, typed, title) => {
    expect(renameTitle(current, typed)).toBe(title);
  });

  it('the team is the current project profession; without a current project there is none', () => {
    const projects = [{ id: 'p1', professionId: 'browser-qa', name: 'QA', createdAt: '' }];
    expect(currentProfession(projects, 'p1')?.members.map((m) => m.id)).toEqual([
      'explorer',
      'operator',
      'verifier',
      'reporter',
    ]);
    expect(currentProfession(projects, null)).toBeUndefined();
    expect(currentProfession(projects, 'elsewhere')).toBeUndefined();
  });

  it('a member is at work when its chat teammate is not idle, by id or by origin', () => {
    const agents: SessionAgent[] = [
      { agentId: 'sag_1', sourceAgentId: 'risk', name: 'Rex', avatar: 'R', state: 'running' },
      { agentId: 'intake', name: 'Iris', avatar: 'I', state: 'idle' },
      { agentId: 'summary', name: 'Sana', avatar: 'S', state: 'running' },
    ];
    expect(['risk', 'intake', 'summary', 'confirm'].map((id) => memberAtWork(id, agents))).toEqual([
      true,
      false,
      true,
      false,
    ]);
  });
});
