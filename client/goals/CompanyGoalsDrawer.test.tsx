// @vitest-environment jsdom
import { notifyManager, QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { CompanyProfile } from '../core';
import { useAppStore } from '../core';
import { CompanyGoalsDrawer } from './CompanyGoalsDrawer';

const fake = vi.hoisted(() => ({
  profile: null as unknown,
  save: null as null | ((profile: unknown) => Promise<unknown>),
  toasts: [] as string[],
}));

vi.mock('./api', () => ({
  goalsApi: {
    companyGoals: vi.fn(async () => structuredClone(fake.profile)),
    saveCompanyGoals: vi.fn((_url: string, profile: unknown) =>
      fake.save ? fake.save(profile) : Promise.resolve(profile),
    ),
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

const { goalsApi } = await import('./api');

notifyManager.setScheduler((callback) => callback());
let client: QueryClient;

beforeEach(() => {
  fake.save = null;
  fake.toasts = [];
  vi.mocked(goalsApi.saveCompanyGoals).mockClear();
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
    const saved = vi.mocked(goalsApi.saveCompanyGoals).mock.calls[0][1];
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
