// @vitest-environment jsdom
import { notifyManager, QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ActionApproval, CompanyProfile } from '../core';
import { useAppStore } from '../core';
import { ApprovalsPage } from './ApprovalsPage';
import { CompanyGoalsDrawer } from './CompanyGoalsDrawer';
import { DiscoverPage } from './DiscoverPage';

const fake = vi.hoisted(() => ({
  approvals: [] as Record<string, unknown>[],
  decide: null as null | ((id: string, decision: string) => Promise<unknown>),
  profile: null as unknown,
  save: null as null | ((profile: unknown) => Promise<unknown>),
  toasts: [] as string[],
}));

vi.mock('./workspaceApi', () => ({
  workspaceApi: {
    listApprovals: vi.fn(async () => fake.approvals.map((a) => ({ ...a }))),
    decideApproval: vi.fn((_url: string, id: string, decision: string) =>
      fake.decide ? fake.decide(id, decision) : Promise.resolve({}),
    ),
    companyGoals: vi.fn(async () => structuredClone(fake.profile)),
    saveCompanyGoals: vi.fn((_url: string, profile: unknown) =>
      fake.save ? fake.save(profile) : Promise.resolve(profile),
    ),
    agentBoard: vi.fn(async () => []),
    reports: vi.fn(async () => []),
    neuralOverview: vi.fn(async () => ({ unreadSignals: 0, signalsToday: 0, pulseMemoryCount: 0 })),
    listTasks: vi.fn(async () => [{ id: 't1', status: 'RUNNING' }]),
    sessionMembers: vi.fn(async () => []),
    listArtifacts: vi.fn(async () => []),
    listMemoryItems: vi.fn(async () => ({ items: [] })),
  },
}));

vi.mock('./frameAccess', async (original) => ({
  ...(await original<typeof import('./frameAccess')>()),
  navigate: vi.fn(),
  useToast: () => ({
    info: (t: string) => fake.toasts.push(`info:${t}`),
    success: (t: string) => fake.toasts.push(`success:${t}`),
    warn: (t: string) => fake.toasts.push(`warn:${t}`),
    error: (t: string) => fake.toasts.push(`error:${t}`),
  }),
}));

const { workspaceApi } = await import('./workspaceApi');

notifyManager.setScheduler((callback) => callback());
let client: QueryClient;

beforeEach(() => {
  fake.approvals = [];
  fake.decide = null;
  fake.save = null;
  fake.toasts = [];
  vi.mocked(workspaceApi.decideApproval).mockClear();
  vi.mocked(workspaceApi.listApprovals).mockClear();
  vi.mocked(workspaceApi.saveCompanyGoals).mockClear();
  vi.mocked(workspaceApi.listTasks).mockClear();
  client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  useAppStore.setState({
    backendUrl: 'http://127.0.0.1:1',
    locale: 'en',
    currentProjectId: 'p1',
    currentSessionId: 's1',
    tasks: [],
  });
});

afterEach(() => {
  cleanup();
  client.clear();
  vi.useRealTimers();
});

function show(view: ReactNode) {
  return render(<QueryClientProvider client={client}>{view}</QueryClientProvider>);
}

/** A promise the test settles itself. */
function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const pending = (id: string, fields: ActionApproval = {}): ActionApproval => ({
  id,
  status: 'PENDING',
  summary: `Summary ${id}`,
  agentName: 'Iris',
  professionLabel: 'Contract Review · 合同审查',
  ...fields,
});

describe('approvals page', () => {
  it('sends one decision per double press and keeps the card busy until it is answered', async () => {
    fake.approvals = [pending('a1'), pending('a2')];
    const answer = deferred<unknown>();
    fake.decide = () => answer.promise;
    show(<ApprovalsPage />);
    const [approve] = await screen.findAllByTestId('native-approval-approve');
    const [reject] = screen.getAllByTestId('native-approval-reject');

    fireEvent.click(approve);
    fireEvent.click(approve);
    fireEvent.click(reject);
    expect(workspaceApi.decideApproval).toHaveBeenCalledTimes(1);
    expect(workspaceApi.decideApproval).toHaveBeenCalledWith('http://127.0.0.1:1', 'a1', 'approve');
    expect((approve as HTMLButtonElement).disabled).toBe(true);
    expect((reject as HTMLButtonElement).disabled).toBe(true);
    // The other card stays usable meanwhile.
    expect(
      (screen.getAllByTestId('native-approval-approve')[1] as HTMLButtonElement).disabled,
    ).toBe(false);

    fake.approvals = [{ ...pending('a1'), status: 'APPROVED' }, pending('a2')];
    const reads = vi.mocked(workspaceApi.listApprovals).mock.calls.length;
    await act(async () => answer.resolve({}));
    expect(fake.toasts).toEqual(['success:Going ahead']);
    expect(vi.mocked(workspaceApi.listApprovals).mock.calls.length).toBe(reads + 1);
    expect(screen.getAllByTestId('native-approval-card')).toHaveLength(1);
    expect(screen.getByTestId('native-approval-decided').textContent).toContain('OK');
  });

  it('leaves a card pending without a toast or a reload when the decision fails', async () => {
    fake.approvals = [pending('a1', { riskLevel: 'HIGH', context: 'To Acme' })];
    fake.decide = () => Promise.reject(new Error('APPROVAL_ALREADY_DECIDED'));
    show(<ApprovalsPage />);
    const reject = await screen.findByTestId('native-approval-reject');
    expect(screen.getByTestId('native-approval-risk').textContent).toBe('High risk');
    expect(screen.getByTestId('native-approvals-count').textContent).toBe('1');
    const reads = vi.mocked(workspaceApi.listApprovals).mock.calls.length;
    await act(async () => fireEvent.click(reject));
    expect(fake.toasts).toEqual([]);
    expect(vi.mocked(workspaceApi.listApprovals).mock.calls.length).toBe(reads);
    expect((reject as HTMLButtonElement).disabled).toBe(false);
    expect(screen.getAllByTestId('native-approval-card')).toHaveLength(1);
  });

  it('says nothing waits when both lists are empty, also after a failed read', async () => {
    vi.mocked(workspaceApi.listApprovals).mockRejectedValueOnce(new Error('offline'));
    show(<ApprovalsPage />);
    expect((await screen.findByTestId('native-approvals-empty')).textContent).toContain(
      'Nothing waiting for you. AI is shipping the rest.',
    );
  });
});

describe('discover page', () => {
  it('reads nothing for 900 ms, then mirrors the chat tasks into the store', async () => {
    vi.useFakeTimers();
    show(<DiscoverPage />);
    await act(async () => vi.advanceTimersByTime(850));
    expect(workspaceApi.listTasks).not.toHaveBeenCalled();
    expect(screen.getByTestId('discover-open-tasks').textContent).toContain(
      'Open the task stream in chat',
    );
    await act(async () => vi.advanceTimersByTime(100));
    expect(workspaceApi.listTasks).toHaveBeenCalledWith(
      'http://127.0.0.1:1',
      's1',
      expect.any(Promise),
    );
    expect(useAppStore.getState().tasks.map((t) => t.id)).toEqual(['t1']);
    expect(screen.getByTestId('discover-open-tasks').textContent).toContain('1 moving now');
  });
});

describe('company goals drawer', () => {
  const profile: CompanyProfile = {
    vision: 'Chat-first · 聊天优先',
    mission: 'Keep it light',
    values: ['Module-first · 模块优先'],
    priorities: [{ id: 'p1', title: 'Ship', status: 'now' }],
    goals: [{ id: 'g1', title: 'Launch', metric: 'Live' }],
  };

  it('keeps typed edits across closing until a different profile arrives, and saves them', async () => {
    fake.profile = profile;
    const first = show(<CompanyGoalsDrawer />);
    const vision = (await screen.findByTestId('native-company-vision')) as HTMLTextAreaElement;
    expect(vision.value).toBe('Chat-first');
    fireEvent.change(vision, { target: { value: 'Chat-firstX' } });
    fireEvent.click(screen.getByTestId('native-company-add-goal'));
    first.unmount();

    // Reopened with the same delivery: the copy as typed.
    show(<CompanyGoalsDrawer />);
    const again = (await screen.findByTestId('native-company-vision')) as HTMLTextAreaElement;
    expect(again.value).toBe('Chat-firstX');
    expect(screen.getAllByTestId('native-company-goal')).toHaveLength(2);

    const invalidate = vi.spyOn(client, 'invalidateQueries');
    await act(async () => fireEvent.click(screen.getByTestId('native-company-save')));
    const saved = vi.mocked(workspaceApi.saveCompanyGoals).mock.calls[0][1];
    expect(saved).toMatchObject({ vision: 'Chat-firstX', projectId: 'p1' });
    expect(saved.goals.map((g) => g.title)).toEqual(['Launch', 'New goal']);
    expect(fake.toasts).toEqual(['success:Company goals saved']);
    expect(invalidate.mock.calls.map(([filters]) => filters?.queryKey)).toEqual([
      ['native-company-goals'],
      ['native-memory-items', 'http://127.0.0.1:1', 'p1'],
      ['session-detail', 'http://127.0.0.1:1', 's1'],
    ]);

    // A refresh that brings a changed profile replaces the copy.
    fake.profile = { ...profile, vision: 'Ship daily' };
    await act(async () => client.refetchQueries());
    expect((screen.getByTestId('native-company-vision') as HTMLTextAreaElement).value).toBe(
      'Ship daily',
    );
  });

  it('keeps the copy as typed and says why when saving fails', async () => {
    fake.profile = profile;
    fake.save = () => Promise.reject(new Error('PROJECT_REQUIRED_FOR_COMPANY_PROFILE'));
    show(<CompanyGoalsDrawer />);
    const mission = (await screen.findByTestId('native-company-mission')) as HTMLTextAreaElement;
    fireEvent.change(mission, { target: { value: 'Typed' } });
    await act(async () => fireEvent.click(screen.getByTestId('native-company-save')));
    expect(fake.toasts).toEqual(['error:Save failed: Error: PROJECT_REQUIRED_FOR_COMPANY_PROFILE']);
    expect(mission.value).toBe('Typed');
    expect((screen.getByTestId('native-company-save') as HTMLButtonElement).disabled).toBe(false);
  });
});
