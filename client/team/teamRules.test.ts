import { describe, expect, it } from 'vitest';
import type { SessionAgent } from '../core';
import {
  catalogMatches,
  existingAi,
  filterCatalog,
  headline,
  identitySets,
  inGroup,
  pageCatalog,
  readCatalogEntry,
  visibleCatalog,
} from './teamRules';

const agent = (agentId: string, name: string, sourceAgentId?: string): SessionAgent => ({
  agentId,
  name,
  sourceAgentId,
  avatar: name[0],
  state: 'idle',
});

const group = [agent('sag_1', 'Rex', 'risk'), agent('sag_2', 'Iris', 'intake')];
const sets = identitySets(group);

const ai = (fields: Record<string, unknown>) => ({ kind: 'AI_AGENT', archived: false, ...fields });

const catalogItem = (id: string, category: string, extra: Record<string, unknown> = {}) => ({
  id,
  agentName: `Agent ${id}`,
  label: { en: `Label ${id}`, zh: `标签 ${id}` },
  summary: { en: 'Summary', zh: '摘要' },
  suggestedTeam: { en: 'Team', zh: '团队' },
  category,
  tags: [],
  enabled: true,
  rolloutStage: 'v1',
  ...extra,
});

describe('existing AI of the workspace', () => {
  it.each([
    ['a human', { kind: 'HUMAN', id: 'u1', name: 'Me' }, false],
    ['an archived AI', ai({ id: 'a1', name: 'Ola', archived: true }), false],
    ['an AI from another chat', ai({ id: 'a2', name: 'Penny', sourceAgentId: 'sales' }), true],
    [
      'the same catalogue agent as a teammate',
      ai({ id: 'a3', name: 'X', sourceAgentId: 'RISK' }),
      false,
    ],
    ['a teammate of the group by its own id', ai({ id: 'SAG_2', name: 'Y' }), false],
    [
      'a name equal to a teammate’s, ignoring case and blanks',
      ai({ id: 'a4', name: '  iris ' }),
      false,
    ],
    ['a key only through baseAgentId', ai({ id: 'a5', name: 'Z', baseAgentId: 'intake' }), false],
  ])('%s listed: %s', (_, member, listed) => {
    expect(existingAi([member], sets).length).toBe(listed ? 1 : 0);
  });

  it('keeps the first member of each key, and keys a keyless member by its name', () => {
    const list = existingAi(
      [
        ai({ id: 'a1', name: 'Penny', sourceAgentId: 'sales', role: 'first' }),
        ai({ id: 'a2', name: 'Penny B', sourceAgentId: 'sales', role: 'second' }),
        ai({ name: 'Nameless' }),
        ai({ name: ' nameless' }),
      ],
      sets,
    );
    expect(list.map((m) => [m.name, m.key, m.role])).toEqual([
      ['Penny', 'sales', 'first'],
      ['Nameless', '', ''],
    ]);
  });
});

describe('the catalogue', () => {
  it('lists enabled v1 entries grouped by category in order of first appearance', () => {
    const groups = visibleCatalog([
      catalogItem('a', 'sales'),
      catalogItem('b', 'design'),
      catalogItem('c', 'sales'),
      catalogItem('off', 'sales', { enabled: false }),
      catalogItem('beta', 'sales', { rolloutStage: 'v2' }),
      catalogItem('unset', 'finance', { enabled: undefined }),
      'not an entry',
    ]);
    expect(groups.map((g) => [g.category, g.entries.map((e) => e.id)])).toEqual([
      ['sales', ['a', 'c']],
      ['design', ['b']],
      ['finance', ['unset']],
    ]);
  });

  it.each([
    ['agent name', 'agent x'],
    ['Chinese label', '标签 x'],
    ['suggested team', 'team'],
    ['English category label', 'support'],
    ['Chinese category label', '客户支持'],
    ['tag', 'tickets'],
  ])('a query matches by %s', (_, query) => {
    const entry = readCatalogEntry(catalogItem('x', 'support', { tags: ['tickets'] }));
    expect(catalogMatches(entry, query)).toBe(true);
  });

  it('a category outside the table is searched by its key; others drop out of the results', () => {
    const groups = visibleCatalog([catalogItem('a', 'legal-ops'), catalogItem('b', 'sales')]);
    expect(filterCatalog(groups, 'legal-ops').map((g) => g.category)).toEqual(['legal-ops']);
    expect(catalogMatches(readCatalogEntry(catalogItem('b', 'sales')), 'nothing')).toBe(false);
  });

  it('pages across categories in category order', () => {
    const items = ['sales', 'design', 'support'].flatMap((c) =>
      Array.from({ length: 10 }, (_, i) => catalogItem(`${c}-${i}`, c)),
    );
    const groups = visibleCatalog(items);
    const first = pageCatalog(groups, 12);
    expect(first.groups.map((g) => [g.category, g.entries.length])).toEqual([
      ['sales', 10],
      ['design', 2],
    ]);
    expect(first.remaining).toBe(18);
    const second = pageCatalog(groups, 24);
    expect(second.groups.map((g) => g.entries.length)).toEqual([10, 10, 4]);
    expect(second.remaining).toBe(6);
  });

  it('an entry is in the group by id, by catalogue agent or by name', () => {
    const entry = (id: string, agentName: string) =>
      readCatalogEntry(catalogItem(id, 'sales', { agentName }));
    expect(inGroup(entry('RISK', 'Other'), sets, group)).toBe(true);
    expect(inGroup(entry('new', ' rex '), sets, group)).toBe(true);
    expect(inGroup(entry('new', 'Penny'), sets, group)).toBe(false);
  });
});

describe('headline figures', () => {
  it.each([
    [
      'server counts win',
      { joinedAiCount: 7, availableCatalogCount: 9, duplicateInstanceCount: 2 },
      [7, 9, 2],
    ],
    ['without a summary, the professions bound the joined count', undefined, [52, 18, 0]],
    ['zero counts as absent', { joinedAiCount: 0, availableCatalogCount: 0 }, [52, 18, 0]],
  ])('%s', (_, summary, expected) => {
    const h = headline(summary, 3, 18);
    expect([h.joined, h.addable, h.repeated]).toEqual(expected);
  });

  it('more existing AI than the professions hold lifts the joined count', () => {
    expect(headline({}, 60, 0).joined).toBe(60);
  });
});
