// @vitest-environment jsdom
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, renderHook } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, expect, it } from 'vitest';
import { cacheKeys, useAppStore, type ChatMessage } from '../core';
import { useActivityFeed } from './useActivityFeed';

afterEach(cleanup);

it('adds a teammate reply once and lets it grow while it streams', () => {
  useAppStore.setState({ replies: [], unseenActivityCount: 0, activityOpen: false });
  const cache = new QueryClient();
  renderHook(() => useActivityFeed(), {
    wrapper: ({ children }: { children: ReactNode }) => (
      <QueryClientProvider client={cache}>{children}</QueryClientProvider>
    ),
  });
  const question: ChatMessage = { id: 'm1', role: 'user', text: 'Plan it', createdAt: '1' };
  const reply = (text: string, streaming?: true): ChatMessage => ({
    id: 'm2',
    role: 'assistant',
    agentId: 'Ava',
    text,
    createdAt: '2',
    ...(streaming ? { streaming } : {}),
  });
  const show = (messages: ChatMessage[]) =>
    act(() => void cache.setQueryData(cacheKeys.chatDetail('http://s', 'c1'), { messages }));
  const shown = () => useAppStore.getState().replies.map((r) => [r.text, r.streaming]);

  show([question]);
  show([question, reply('Here', true)]);
  expect(shown()).toEqual([['Here', true]]);
  show([question, reply('Here is the plan', true)]);
  expect(shown()).toEqual([['Here is the plan', true]]);
  show([question, reply('Here is the plan.')]);
  expect(shown()).toEqual([['Here is the plan.', false]]);
  expect(useAppStore.getState().unseenActivityCount).toBe(1);
});
