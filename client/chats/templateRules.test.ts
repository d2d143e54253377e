import { describe, expect, it } from 'vitest';
import type { TaskTemplate } from '../core';
import {
  ALL_CATEGORIES,
  templateCategories,
  templateRunLine,
  visibleTemplates,
} from './templateRules';

const template = (id: string, fields: Partial<TaskTemplate> = {}): TaskTemplate => ({
  id,
  title: id,
  category: 'Task',
  description: '',
  estimatedCostUsd: 0,
  estimatedDurationS: 90,
  usedCount: 0,
  ...fields,
});

const list = [
  template('redline', {
    title: 'Contract redline · 合同红线',
    category: 'Task',
    description: 'List risky clauses · 列出风险条款',
  }),
  template('ladder', { title: 'Risk ladder', category: 'Collaboration' }),
  template('blank', { category: '' }),
  template('autopilot', { title: 'Autopilot', category: 'Approval' }),
  template('approve-all', { title: 'Approve every action', category: 'Approval' }),
  template('weekly', { title: 'Weekly status', category: 'Task' }),
];

describe('templates drawer rules', () => {
  it('offers All, then each category once in the order it first occurs', () => {
    expect(templateCategories(list)).toEqual([ALL_CATEGORIES, 'Task', 'Collaboration', 'Approval']);
    expect(templateCategories([])).toEqual([ALL_CATEGORIES]);
  });

  it.each([
    ['everything', ALL_CATEGORIES, '', 'en', list.map((t) => t.id)],
    ['one category', 'Approval', '', 'en', ['autopilot', 'approve-all']],
    [
      'a search that matches the category label',
      ALL_CATEGORIES,
      ' APPROVAL ',
      'en',
      ['autopilot', 'approve-all'],
    ],
    ['a search inside a category', 'Task', 'weekly', 'en', ['weekly']],
    ['the displayed English title only', ALL_CATEGORIES, '合同', 'en', []],
    ['the displayed Chinese description', ALL_CATEGORIES, '风险条款', 'zh', ['redline']],
    ['nothing that matches', 'Collaboration', 'weekly', 'en', []],
  ] as const)('shows %s', (_, category, search, locale, ids) => {
    expect(visibleTemplates(list, category, search, locale).map((t) => t.id)).toEqual(ids);
  });

  it.each([
    [90, 0, 'en', '~2 min · 0 runs'],
    [30, 1, 'en', '~1 min · 1 runs'],
    [120, 0, 'zh', '约 2 分钟 · 0 次使用'],
    [121, 0, 'en', '~3 min · 0 runs'],
  ] as const)('%i seconds and %i runs read as %s', (seconds, runs, locale, line) => {
    expect(
      templateRunLine(template('x', { estimatedDurationS: seconds, usedCount: runs }), locale),
    ).toBe(line);
  });

  it('writes the run count with the system digit grouping', () => {
    expect(templateRunLine(template('x', { usedCount: 1234567 }), 'en')).toBe(
      `~2 min · ${(1234567).toLocaleString()} runs`,
    );
  });
});
