// @vitest-environment jsdom
// The memory and outputs drawers against faked operations: what they show, what they send,
// and how they report.
import { notifyManager, QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { normalizeArtifact, normalizeMemoryItem, useAppStore } from '../core';
import { MemoryDrawer } from './MemoryDrawer';
import { useMemoryDrawerState } from './memoryDrawerState';
import { OutputsDrawer } from './OutputsDrawer';

const api = vi.hoisted(() => ({
  listMemoryItems: vi.fn(),
  createMemoryItem: vi.fn(),
  deleteMemoryItem: vi.fn(),
  listArtifacts: vi.fn(),
  saveArtifactToMemory: vi.fn(),
  openExternal: vi.fn(),
}));
vi.mock('../core', async (original) => ({ ...(await original<object>()), ...api }));

const toasts = vi.hoisted(() => ({
  info: vi.fn(),
  success: vi.fn(),
  warn: vi.fn(),
  error: vi.fn(),
}));
vi.mock('../ui', async (original) => ({
  ...(await original<object>()),
  useToast: () => toasts,
}));

notifyManager.setScheduler((callback) => callback());

async function renderWithCache(ui: ReactNode) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(<QueryClientProvider client={client}>{ui}</QueryClientProvider>);
  await act(async () => {});
}

beforeEach(() => {
  Object.values(api).forEach((f) => f.mockReset());
  Object.values(toasts).forEach((f) => f.mockReset());
  localStorage.clear();
  useAppStore.setState({
    backendUrl: 'http://server',
    locale: 'en',
    currentProjectId: 'p1',
    currentSessionId: 'c1',
    taskAuditId: null,
  });
  useMemoryDrawerState.setState({ memoryDraft: '' });
  api.listMemoryItems.mockResolvedValue({ items: [] });
  api.listArtifacts.mockResolvedValue([]);
});

afterEach(cleanup);

const output = (id: string, meta: Record<string, unknown> = {}) =>
  normalizeArtifact('http://server', { id, name: `${id}.txt`, metadataJson: meta }, 'c1');

describe('which memory and outputs the drawers read', () => {
  it.each([
    ['a chat without a project', null, 'c1', { sessionId: 'c1', projectId: null }],
    ['a project without a chat', 'p1', null, { sessionId: null, projectId: 'p1' }],
    ['a chat in a project: the chat only', 'p1', 'c1', { sessionId: 'c1', projectId: null }],
  ])('%s', async (_name, projectId, sessionId, query) => {
    useAppStore.setState({ currentProjectId: projectId, currentSessionId: sessionId });
    await renderWithCache(
      <>
        <MemoryDrawer />
        <OutputsDrawer />
      </>,
    );
    expect(api.listArtifacts).toHaveBeenCalledWith('http://server', { ...query, limit: 30 });
    const memory = screen.getByTestId('native-memory-drawer').textContent;
    if (projectId) expect(memory).toContain('No project memory yet.');
    else expect(memory).toBe('Open a chat first so Zarnu can choose the right project memory.');
  });

  it('asks for a chat when neither a chat nor a project is open', async () => {
    useAppStore.setState({ currentProjectId: null, currentSessionId: null });
    await renderWithCache(
      <>
        <MemoryDrawer />
        <OutputsDrawer />
      </>,
    );
    expect(api.listArtifacts).not.toHaveBeenCalled();
    expect(screen.getByTestId('native-artifacts-drawer').textContent).toBe(
      'Open a chat first so Zarnu can load outputs.',
    );
  });
});

describe('memory drawer', () => {
  it('saves the draft as a manual project memory and keeps it when saving fails', async () => {
    await renderWithCache(
      <>
        <MemoryDrawer />
        <OutputsDrawer />
      </>,
    );
    const input = screen.getByTestId('native-memory-add-input');
    fireEvent.change(input, { target: { value: 'Invoices go out on Fridays' } });
    api.createMemoryItem.mockRejectedValueOnce(new Error('MEMORY_SUMMARY_REQUIRED'));
    await act(async () => fireEvent.click(screen.getByTestId('native-memory-add')));
    expect(toasts.error).toHaveBeenCalledWith('Save failed: Error: MEMORY_SUMMARY_REQUIRED');
    expect(useMemoryDrawerState.getState().memoryDraft).toBe('Invoices go out on Fridays');

    api.createMemoryItem.mockResolvedValue({});
    await act(async () => fireEvent.click(screen.getByTestId('native-memory-add')));
    expect(api.createMemoryItem).toHaveBeenLastCalledWith('http://server', 'p1', {
      text: 'Invoices go out on Fridays',
      memoryType: 'CUSTOM',
      visibility: 'PROJECT',
      sourceSessionId: 'c1',
      tags: ['native-client', 'manual'],
      metadata: { source: 'native-memory-drawer' },
    });
    expect(toasts.success).toHaveBeenCalledWith('Memory saved');
    expect((input as HTMLTextAreaElement).value).toBe('');
    expect(api.listMemoryItems).toHaveBeenCalledTimes(2);
  });

  it('draws chips, at most four tags and the source line of each item', async () => {
    api.listMemoryItems.mockResolvedValue({
      items: [
        normalizeMemoryItem({
          id: 'm1',
          title: 'Tone',
          summaryText: 'Keep it short',
          memoryType: 'preference',
          pinned: true,
          tags: ['a', 'b', 'c', 'd', 'e', 'f', 'g'],
          sourceType: 'ARTIFACT',
        }),
      ],
    });
    await renderWithCache(
      <>
        <MemoryDrawer />
        <OutputsDrawer />
      </>,
    );
    const card = screen.getByTestId('native-memory-item');
    expect(card.textContent).toContain('PREFERENCEPROJECTPINNED');
    expect(card.textContent).toContain('#a#b#c#d');
    expect(card.textContent).not.toContain('#e');
    expect(card.textContent).toContain('ARTIFACT · ');
  });
});

describe('outputs drawer', () => {
  it('saves an output to memory once and continues it in the composer', async () => {
    api.listArtifacts.mockResolvedValue([
      output('saved', { memoryItemId: 'm9' }),
      output('fresh', { analysisSummary: 'Two lines' }),
    ]);
    api.saveArtifactToMemory.mockResolvedValue({});
    await renderWithCache(
      <>
        <MemoryDrawer />
        <OutputsDrawer />
      </>,
    );
    const [saved, fresh] = screen.getAllByTestId(
      'native-artifact-save-memory',
    ) as HTMLButtonElement[];
    expect([saved.textContent, saved.disabled]).toEqual(['In memory', true]);
    expect([fresh.textContent, fresh.disabled]).toEqual(['Save memory', false]);

    await act(async () => fireEvent.click(fresh));
    expect(api.saveArtifactToMemory).toHaveBeenCalledWith(
      'http://server',
      'p1',
      expect.objectContaining({ id: 'fresh' }),
    );
    expect(toasts.success).toHaveBeenCalledWith('Output saved to memory');
    expect(api.listMemoryItems).toHaveBeenCalledTimes(2);

    const prefills: string[] = [];
    window.addEventListener('zarnu:compose-prefill', (e) =>
      prefills.push((e as CustomEvent<{ text: string }>).detail.text),
    );
    fireEvent.click(screen.getAllByTestId('native-artifact-continue')[1]);
    expect(prefills).toEqual(['Continue from this output: fresh.txt\n\nTwo lines']);
    expect(localStorage.getItem('zarnu.compose.prefill')).toBe(prefills[0]);
    expect(toasts.success).toHaveBeenCalledWith('Added to composer');

    fireEvent.click(screen.getAllByTestId('native-artifact-download')[0]);
    expect(api.openExternal).toHaveBeenCalledWith(
      'http://server/workspace/artifacts/saved/download',
    );
  });
});
