import { describe, expect, it } from 'vitest';
import {
  companyProfileForSaving,
  companyProfileFromText,
  defaultCompanyProfile,
} from './companyProfile';

describe('companyProfileFromText', () => {
  it.each([
    ['missing', undefined],
    ['not JSON', '{oops'],
    ['not an object', '[1]'],
    ['vision not a text', JSON.stringify({ vision: 3, values: [] })],
    ['values missing', JSON.stringify({ vision: 'v' })],
    [
      'a priority that is not an object',
      JSON.stringify({ vision: 'v', values: [], priorities: ['x'] }),
    ],
    ['a goal that is not an object', JSON.stringify({ vision: 'v', values: [], goals: [null] })],
  ])('%s gives nothing', (_name, text) => {
    expect(companyProfileFromText(text)).toBeUndefined();
  });

  it('keeps valid entries and numbers the ones without ids', () => {
    const profile = companyProfileFromText(
      JSON.stringify({
        vision: ' V ',
        values: [' a ', '', '  ', 3, 'b'],
        priorities: [
          { title: 'one', status: 'now', owner: 'me' },
          { title: 'bad', status: 'soon' },
          { id: 'own', title: 'two', status: 'later' },
          { title: 'three', status: 'next' },
        ],
        goals: [{ title: 'g', metric: 'm' }, { metric: 'no title' }, { title: 'h' }],
      }),
    );
    expect(profile).toEqual({
      vision: ' V ',
      mission: '',
      values: [' a ', 'b'],
      priorities: [
        { id: 'p1', title: 'one', status: 'now', owner: 'me' },
        { id: 'own', title: 'two', status: 'later' },
        { id: 'p3', title: 'three', status: 'next' },
      ],
      goals: [
        { id: 'g1', title: 'g', metric: 'm' },
        { id: 'g2', title: 'h' },
      ],
    });
  });
});

// The goals drawer writes these members through its text formatting, which threw on an object.
describe('owner, metric and due that are not texts are dropped', () => {
  const stored = {
    vision: 'v',
    values: [],
    priorities: [{ title: 'p', status: 'now', owner: { name: 'x' } }],
    goals: [{ title: 'g', metric: [1], due: 5 }],
  };
  it.each([
    ['when read', () => companyProfileFromText(JSON.stringify(stored))],
    ['when saved', () => companyProfileForSaving(stored)],
  ])('%s', (_when, profile) => {
    const { priorities, goals } = profile()!;
    expect(priorities).toEqual([{ id: 'p1', title: 'p', status: 'now' }]);
    expect(goals).toEqual([{ id: 'g1', title: 'g' }]);
  });
});

describe('defaultCompanyProfile', () => {
  it('uses the project profession summary as the vision', () => {
    expect(defaultCompanyProfile({ name: 'Marketing team' }).vision).toBe(
      'Strategy · Copy · Designer · Analyst · 策略 · 文案 · 设计 · 分析',
    );
    expect(defaultCompanyProfile().vision).toBe(
      'Turn chat into a modular AI workforce · 让聊天成为模块化 AI 劳动力入口',
    );
    expect(defaultCompanyProfile().priorities.map((p) => p.id)).toEqual(['p1', 'p2']);
  });
});

describe('companyProfileForSaving', () => {
  it('cleans what the user edited', () => {
    expect(
      companyProfileForSaving({
        vision: '   ',
        mission: ' m ',
        values: [' x ', '', 5],
        priorities: [
          { id: '', title: ' A ', status: 'soon' },
          null,
          { title: '  ', status: 'now' },
          { id: 'k', title: 'B', status: 'later', owner: 'o' },
        ],
        goals: [{ title: ' G ', metric: 'm', due: 'd' }],
      }),
    ).toEqual({
      vision: 'Turn chat into an AI team',
      mission: 'm',
      values: ['x', '5'],
      priorities: [
        { id: 'p1', title: 'A', status: 'next' },
        { id: 'k', title: 'B', status: 'later', owner: 'o' },
      ],
      goals: [{ id: 'g1', title: 'G', metric: 'm', due: 'd' }],
    });
  });
});
