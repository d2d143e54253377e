import { describe, expect, it, vi } from 'vitest';
import { ApiRequestError, errorText, type ChatSession, type SessionMemory } from '../core';
import { growthDraftFrom } from './growthProfile';
import { memberFlows } from './memberFlows';
import { skillPackages, type MemberProfile } from './memberProfile';
import { teamFlows, type TeamFlowDeps } from './teamFlows';
import { readCatalogEntry } from './teamRules';
import { rexProfile } from './testFixtures';

/** Records every step a flow takes, in order. */
function recorder() {
  const steps: string[] = [];
  const toast = {
    info: (t: string) => steps.push(`info ${t}`),
    success: (t: string) => steps.push(`success ${t}`),
    warn: (t: string) => steps.push(`warn ${t}`),
    error: (t: string) => steps.push(`error ${t}`),
  };
  return { steps, toast };
}

const group: ChatSession = {
  id: 'ses_g',
  projectId: 'prj_1',
  type: 'GROUP',
  name: 'Ops room',
  lastMessageAt: '',
  unreadCount: 0,
};

const entry = readCatalogEntry({
  id: 'sales-closer',
  agentName: 'Cole',
  label: { en: 'Deal closer', zh: '成交推进' },
  summary: { en: 'Drafts follow-ups.', zh: '起草跟进。' },
  category: 'sales',
  recommendedSkillPackageIds: ['sales-closer-core'],
  rolloutStage: 'v1',
});

function teamDeps(target: ChatSession | null, fail = false) {
  const { steps, toast } = recorder();
  const deps: TeamFlowDeps = {
    url: 'http://srv',
    locale: 'en',
    target,
    targetProjectId: target?.projectId ?? 'prj_current',
    api: {
      addSessionAgent: vi.fn(async (_url, chat, agent) => {
        steps.push(`add ${chat} ${agent.name} ${agent.roleTitle} ${agent.baseAgentId}`);
        if (fail) throw new ApiRequestError({ message: 'Conflict', status: 409, payload: null });
        return { agentId: 'sag_new', name: agent.name, avatar: 'C', state: 'idle' as const };
      }),
      openDirectSession: vi.fn(async (_url, input) => {
        steps.push(`dm ${input.projectId} ${input.memberId}`);
        return { session: { ...group, id: 'ses_dm', type: 'DIRECT' as const }, agent: null };
      }),
      updateSessionAgent: vi.fn(),
    },
    setCurrent: (s) => steps.push(`current ${s.sessionId} ${String(s.memberId)}`),
    refresh: (chat) => steps.push(`refresh ${chat}`),
    prefill: (text) => steps.push(`prefill ${text}`),
    navigate: (path) => steps.push(`go ${path}`),
    toast,
    errorText,
    setBusy: (marker) => steps.push(`busy ${marker}`),
  };
  return { deps, steps };
}

describe('team page actions', () => {
  it('Task on a catalogue entry already in the group joins it before prefilling the mention', async () => {
    const { deps, steps } = teamDeps(group);
    await teamFlows(deps).catalogTask(entry);
    expect(steps).toEqual([
      'busy task:sales-closer',
      'add ses_g Cole Deal closer sales-closer',
      'refresh ses_g',
      'prefill @Cole ',
      'current ses_g null',
      'go /chats',
      'info Message Cole in chat',
      'busy null',
    ]);
  });

  it('without a group, Add and Task only hint; DM still opens a chat in the current project', async () => {
    const { deps, steps } = teamDeps(null);
    const flows = teamFlows(deps);
    await flows.catalogAdd(entry);
    await flows.catalogTask(entry);
    expect(steps).toEqual(['info Pick a group first', 'info Pick a group first']);
    steps.length = 0;
    await flows.catalogDm(entry);
    expect(steps).toEqual([
      'busy dm:sales-closer',
      'dm prj_current sales-closer',
      'current ses_dm sales-closer',
      'refresh ses_dm',
      'go /chats',
      'success Opened chat with Cole',
      'busy null',
    ]);
  });

  it('a failed add says why and clears the busy marker', async () => {
    const { deps, steps } = teamDeps(group, true);
    await teamFlows(deps).memberAdd({
      id: 'sag_x',
      name: 'Penny',
      role: '',
      projectId: 'prj_2',
      sessionId: 'ses_2',
      sourceAgentId: '',
      key: 'sag_x',
    });
    expect(steps).toEqual([
      'busy member-add:sag_x',
      'add ses_g Penny AI teammate sag_x',
      'error Could not add AI: ApiRequestError: Conflict',
      'busy null',
    ]);
  });

  it('removing closes the dialog only once the teammate is archived', async () => {
    const { deps, steps } = teamDeps(group);
    const close = vi.fn();
    const agent = { agentId: 'sag_1', name: 'Rex', avatar: 'R', state: 'idle' as const };
    vi.mocked(deps.api.updateSessionAgent).mockRejectedValueOnce(new Error('offline'));
    await teamFlows(deps).remove(agent, close);
    expect(close).not.toHaveBeenCalled();
    expect(steps).toContain('error Could not remove AI: Error: offline');
    await teamFlows(deps).remove(agent, close);
    expect(deps.api.updateSessionAgent).toHaveBeenLastCalledWith('http://srv', 'sag_1', {
      status: 'ARCHIVED',
    });
    expect(close).toHaveBeenCalledOnce();
    expect(steps.at(-2)).toBe('success Rex removed from this chat');
  });
});

const profile: MemberProfile = { ...rexProfile, responsibility: 'Risk' };

function memberDeps(stored: SessionMemory, sessionId: string | null = 'ses_g') {
  const { steps, toast } = recorder();
  const written: unknown[] = [];
  const receipts: Record<string, unknown>[] = [];
  const api = {
    openDirectSession: vi.fn(),
    addSessionAgent: vi.fn(),
    // Like the real write path: the change is built from the memory as it is at write time.
    updateSessionMemory: vi.fn(async (_url: string, _chat: string, change) => {
      const changes = change(structuredClone(stored));
      written.push(changes);
      return changes;
    }),
    postSessionToolResult: vi.fn(async (_url: string, _chat: string, body) => {
      receipts.push(body);
      throw new Error('receipt lost');
    }),
  };
  const flows = memberFlows({
    url: 'http://srv',
    locale: 'en',
    sessionId,
    projectId: 'prj_1',
    profile,
    teammate: { agentId: 'sag_1', sourceAgentId: 'risk', name: 'Rex', avatar: 'R', state: 'idle' },
    packages: skillPackages(profile, 'contract-review'),
    api: api as never,
    setCurrent: vi.fn(),
    setOpenDrawer: (key) => steps.push(`drawer ${key}`),
    invalidate: (key) => steps.push(`invalidate ${key.join(' ')}`),
    prefill: (text) => steps.push(`prefill ${text}`),
    navigate: vi.fn(),
    toast,
    errorText,
    now: () => '2024-05-01T10:00:00.000Z',
  });
  return { flows, steps, written, receipts, api };
}

describe('member page saves', () => {
  const stored: SessionMemory = {
    summaryText: 'Shared',
    preferredStyle: { agentTraining: { Rex: { summaryText: 'written by the message menu' } } },
  };

  it('a growth profile save keeps the training entry, posts a receipt and survives its loss', async () => {
    const { flows, steps, written, receipts } = memberDeps(stored);
    const draft = { ...growthDraftFrom(undefined), depth: 3, tags: 'tone' };
    expect(await flows.saveGrowthProfile(draft)).toBe(true);
    expect(written).toEqual([
      {
        summaryText: 'Shared',
        confirmedFacts: [],
        openQuestions: [],
        preferredStyle: {
          agentTraining: { Rex: { summaryText: 'written by the message menu' } },
          agentGrowthProfiles: {
            risk: expect.objectContaining({ maxProjectMemoryItems: 3, preferredTags: ['tone'] }),
          },
        },
      },
    ]);
    expect(receipts[0]).toMatchObject({
      title: "Rex's growth profile was saved",
      workPackageKind: 'memory_training',
      sessionAgentId: 'sag_1',
      targetAgentName: 'Rex',
      toolName: 'zarnu-agent-growth-profile',
      source: 'zarnu-native-member-profile',
      status: 'SUCCESS',
    });
    expect(steps).toEqual([
      'invalidate session-memory http://srv ses_g',
      'invalidate agent-board ses_g',
      'invalidate session-detail http://srv ses_g',
      'success Growth profile saved',
    ]);
  });

  it('a skill contract save sends the trimmed note and every package in its receipt', async () => {
    const { flows, written, receipts, steps } = memberDeps({});
    expect(await flows.saveSkillContract('  Quote the clause  ')).toBe(true);
    expect(written[0]).toMatchObject({
      summaryText: 'Rex has a skill contract.',
      preferredStyle: { agentSkillContracts: { risk: { note: 'Quote the clause' } } },
    });
    expect(receipts[0]).toMatchObject({
      text: "Rex's skill contract was tuned: Quote the clause. Future routing and decision basis will use this edit.",
      workPackageKind: 'workflow_node',
      skillPackageIds: [
        'contract review-role-contract',
        'contract review-memory-training',
        'contract review-execution-feedback',
      ],
      activatedSkillPackageIds: ['contract review-role-contract'],
      activatedSkillPackageLabels: ['Risk'],
      toolName: 'zarnu-agent-skill-contract-edit',
    });
    expect(steps.at(-1)).toBe('success Skill contract tuned');
  });

  it('a failed memory write reports and posts no receipt; a blank note or no chat sends nothing', async () => {
    const { flows, steps, api } = memberDeps({});
    api.updateSessionMemory.mockRejectedValueOnce(
      new ApiRequestError({
        message: 'The chat memory changed',
        status: 412,
        code: 'MEMORY_CHANGED',
        payload: null,
      }),
    );
    expect(await flows.saveGrowthProfile(growthDraftFrom(undefined))).toBe(false);
    expect(steps).toEqual([
      'error Could not save growth profile: ApiRequestError: The chat memory changed',
    ]);
    expect(api.postSessionToolResult).not.toHaveBeenCalled();

    expect(await flows.saveSkillContract('   ')).toBe(false);
    const noChat = memberDeps({}, null);
    expect(await noChat.flows.saveSkillContract('note')).toBe(false);
    noChat.flows.train();
    expect(noChat.steps).toEqual(['error Open a chat first', 'error Open a chat first']);
    expect(noChat.api.updateSessionMemory).not.toHaveBeenCalled();
  });

  it('Train prefills the composer and opens the memory drawer', () => {
    const { flows, steps } = memberDeps({});
    flows.train();
    expect(steps).toEqual([
      'prefill Train Rex: remember my preferences, boundaries, and delivery standards for future work.',
      'drawer memory',
    ]);
  });
});
