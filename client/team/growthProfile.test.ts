import { describe, expect, it } from 'vitest';
import {
  buildGrowthProfile,
  buildSkillContract,
  canSaveContract,
  depthOptions,
  growthDraftFrom,
  memoryWithEntry,
  splitTags,
} from './growthProfile';
import { skillPackages } from './memberProfile';
import { rexProfile } from './testFixtures';

const profile = rexProfile;
const NOW = '2024-05-01T10:00:00.000Z';

describe('the growth profile editor', () => {
  it.each([
    [
      'nothing saved',
      undefined,
      {
        perspective: '',
        tags: '',
        depth: 5,
        useSession: true,
        useProject: true,
        pinnedOnly: false,
      },
    ],
    [
      'a saved profile',
      {
        perspectiveLabel: 'Rex knows me',
        preferredTags: [' tone ', '', 'customers', 7],
        maxProjectMemoryItems: 8,
        useSessionMemory: false,
        useProjectMemory: true,
        pinnedOnly: true,
      },
      {
        perspective: 'Rex knows me',
        tags: 'tone, customers, 7',
        depth: 8,
        useSession: false,
        useProject: true,
        pinnedOnly: true,
      },
    ],
    ['depth zero', { maxProjectMemoryItems: 0 }, { depth: 5 }],
    ['a depth outside the options is kept', { maxProjectMemoryItems: 7 }, { depth: 7 }],
    ['a depth written as text', { maxProjectMemoryItems: '10' }, { depth: 10 }],
    ['a depth that is no number', { maxProjectMemoryItems: 'many' }, { depth: 5 }],
    [
      'switches only off when stored false',
      { useSessionMemory: 0, pinnedOnly: 'true' },
      { useSession: true, pinnedOnly: false },
    ],
    ['tags that are not a list', { preferredTags: 'tone' }, { tags: '' }],
  ])('%s', (_, saved, expected) => {
    expect(growthDraftFrom(saved)).toMatchObject(expected);
  });

  it.each([
    [' tone , , customers ', ['tone', 'customers']],
    [',,,', []],
    ['风险规则，客户', ['风险规则，客户']],
  ])('tags %j are stored as %j', (text, tags) => {
    expect(splitTags(text)).toEqual(tags);
  });

  it('offers 3, 5, 8 and 10 memories, plus a stored depth outside them', () => {
    expect(depthOptions(5)).toEqual([3, 5, 8, 10]);
    expect(depthOptions(7)).toEqual([3, 5, 7, 8, 10]);
  });

  it.each([
    ['en', 'Rex remembers how to work with me'],
    ['zh', 'Rex 记住我的协作偏好'],
  ] as const)('a blank perspective saves the %s default', (locale, label) => {
    const draft = { ...growthDraftFrom(undefined), perspective: '   ', tags: 'tone,, customers' };
    expect(buildGrowthProfile(draft, profile, locale, NOW)).toEqual({
      agentId: 'risk',
      agentName: 'Rex',
      perspectiveLabel: label,
      preferredTags: ['tone', 'customers'],
      maxProjectMemoryItems: 5,
      useSessionMemory: true,
      useProjectMemory: true,
      pinnedOnly: false,
      updatedAt: NOW,
      source: 'native-member-profile',
    });
  });
});

describe('the skill contract editor', () => {
  it.each([
    ['', false, false],
    ['   \n ', false, false],
    ['Cite the clause', false, true],
    ['Cite the clause', true, false],
  ])('note %j while saving=%s can be saved: %s', (note, saving, allowed) => {
    expect(canSaveContract(note, saving)).toBe(allowed);
  });

  it('files the trimmed note against the first skill package', () => {
    const contract = buildSkillContract(
      '  Cite the clause  ',
      profile,
      skillPackages(profile, 'contract-review'),
      NOW,
    );
    expect(contract).toMatchObject({
      note: 'Cite the clause',
      skillPackageId: 'contract review-role-contract',
      skillPackageLabel: 'Risk',
      professionLabel: 'Contract Review',
    });
    expect(buildSkillContract('x', profile, [], NOW)).toMatchObject({
      skillPackageId: 'risk',
      skillPackageLabel: 'Risk',
    });
  });
});

describe('writing an entry into the chat memory', () => {
  const entry = buildGrowthProfile(growthDraftFrom(undefined), profile, 'en', NOW);

  it('keeps every other map and entry, replaces only the entry under the profile id', () => {
    const changes = memoryWithEntry(
      {
        summaryText: '  Shared summary ',
        confirmedFacts: ['fact'],
        openQuestions: ['question'],
        revision: 4,
        preferredStyle: {
          agentTraining: { Rex: { summaryText: 'trained' } },
          tone: 'formal',
          agentGrowthProfiles: {
            risk: { perspectiveLabel: 'old' },
            // Found by name for reading, but a save files the new entry under the profile id.
            'rex-legacy': { agentName: 'Rex', perspectiveLabel: 'legacy' },
            intake: { perspectiveLabel: 'Iris' },
          },
        },
      },
      'agentGrowthProfiles',
      'risk',
      entry,
      'unused',
    );
    expect(changes).toEqual({
      summaryText: 'Shared summary',
      confirmedFacts: ['fact'],
      openQuestions: ['question'],
      preferredStyle: {
        agentTraining: { Rex: { summaryText: 'trained' } },
        tone: 'formal',
        agentGrowthProfiles: {
          risk: entry,
          'rex-legacy': { agentName: 'Rex', perspectiveLabel: 'legacy' },
          intake: { perspectiveLabel: 'Iris' },
        },
      },
    });
  });

  it('starts empty parts afresh and gives a blank summary its fallback', () => {
    const changes = memoryWithEntry(
      {
        summaryText: ' ',
        confirmedFacts: 'x' as unknown as unknown[],
        preferredStyle: [] as never,
      },
      'agentSkillContracts',
      'risk',
      entry,
      'Rex has a skill contract.',
    );
    expect(changes).toEqual({
      summaryText: 'Rex has a skill contract.',
      confirmedFacts: [],
      openQuestions: [],
      preferredStyle: { agentSkillContracts: { risk: entry } },
    });
  });
});
