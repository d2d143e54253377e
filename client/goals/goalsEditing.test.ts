import { describe, expect, it } from 'vitest';
import type { CompanyProfile } from '../core';
import { goalsEdits, profileChanged, withNewEntry } from './goalsEditing';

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
