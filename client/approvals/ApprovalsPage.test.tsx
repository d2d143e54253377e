// @vitest-environment jsdom
import { notifyManager, QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ActionApproval } from '../core';
import { useAppStore } from '../core';
import { ApprovalsPage } from './ApprovalsPage';

const fake = vi.hoisted(() => ({
  approvals: [] as Record<string, unknown>[],
  decide: null as null | ((id: string, decision: string) => Promise<unknown>),
  toasts: [] as string[],
}));

vi.mock('./api', () => ({
  approvalsApi: {
    listApprovals: vi.fn(async () => fake.approvals.map((a) => ({ ...a }))),
    decideApproval: vi.fn((_url: string, id: string, decision: string) =>
      fake.decide ? fake.decide(id, decision) : Promise.resolve({}),
    ),
    projectList: vi.fn(async () => []),
  },
}));

vi.mock('../core', async (original) => ({ ...(await original<object>()), navigate: vi.fn() }));
vi.mock('../ui', async (original) => ({
  ...(await original<object>()),
  useToast: () => ({
    info: (t: string) => fake.toasts.push(`info:${t}`),
    success: (t: string) => fake.toasts.push(`success:${t}`),
    warn: (t: string) => fake.toasts.push(`warn:${t}`),
    error: (t: string) => fake.toasts.push(`error:${t}`),
  }),
}));

const { approvalsApi } = await import('./api');

notifyManager.setScheduler((callback) => callback());
let client: QueryClient;

beforeEach(() => {
  fake.approvals = [];
  fake.decide = null;
  fake.toasts = [];
  vi.mocked(approvalsApi.decideApproval).mockClear();
  vi.mocked(approvalsApi.listApprovals).mockClear();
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
    expect(approvalsApi.decideApproval).toHaveBeenCalledTimes(1);
    expect(approvalsApi.decideApproval).toHaveBeenCalledWith('http://127.0.0.1:1', 'a1', 'approve');
    expect((approve as HTMLButtonElement).disabled).toBe(true);
    expect((reject as HTMLButtonElement).disabled).toBe(true);
    // The other card stays usable meanwhile.
    expect(
      (screen.getAllByTestId('native-approval-approve')[1] as HTMLButtonElement).disabled,
    ).toBe(false);

    fake.approvals = [{ ...pending('a1'), status: 'APPROVED' }, pending('a2')];
    const reads = vi.mocked(approvalsApi.listApprovals).mock.calls.length;
    await act(async () => answer.resolve({}));
    expect(fake.toasts).toEqual(['success:Going ahead']);
    expect(vi.mocked(approvalsApi.listApprovals).mock.calls.length).toBe(reads + 1);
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
    const reads = vi.mocked(approvalsApi.listApprovals).mock.calls.length;
    await act(async () => fireEvent.click(reject));
    expect(fake.toasts).toEqual([]);
    expect(vi.mocked(approvalsApi.listApprovals).mock.calls.length).toBe(reads);
    expect((reject as HTMLButtonElement).disabled).toBe(false);
    expect(screen.getAllByTestId('native-approval-card')).toHaveLength(1);
  });

  it('says nothing waits when both lists are empty, also after a failed read', async () => {
    vi.mocked(approvalsApi.listApprovals).mockRejectedValueOnce(new Error('offline'));
    show(<ApprovalsPage />);
    expect((await screen.findByTestId('native-approvals-empty')).textContent).toContain(
      'Nothing waiting for you. AI is shipping the rest.',
    );
  });
});
