// @vitest-environment jsdom
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useAppStore } from '../core';
import { AttachBar } from './AttachBar';

const api = vi.hoisted(() => ({ uploadArtifactFile: vi.fn(), workspaceHome: vi.fn() }));
vi.mock('./api', () => ({ chatsApi: api }));
vi.mock('../ui', async (original) => ({
  ...(await original<object>()),
  useToast: () => ({ info: vi.fn(), success: vi.fn(), warn: vi.fn(), error: vi.fn() }),
}));

function drawBar() {
  render(
    <QueryClientProvider client={new QueryClient()}>
      <AttachBar />
    </QueryClientProvider>,
  );
  return screen.getByRole('region', { name: 'Drop or attach files' });
}

function transfer(data: Record<string, string>, files: File[] = []) {
  return { files, getData: (type: string) => data[type] ?? '' };
}

beforeEach(() => {
  useAppStore.setState({ locale: 'en', items: [], currentSessionId: 's1', currentProjectId: 'p1' });
  api.uploadArtifactFile.mockReset();
});
afterEach(cleanup);

describe('attach bar', () => {
  it('shows the drop target while dragged over and takes the first address of a dropped uri-list', () => {
    const bar = drawBar();
    fireEvent.dragOver(bar, { dataTransfer: transfer({}) });
    expect(bar.textContent).toContain('Drop to attach');
    fireEvent.drop(bar, {
      dataTransfer: transfer({
        'text/uri-list': '# from the browser\r\nhttps://a.example/x\r\nhttps://b.example/',
      }),
    });
    expect(bar.textContent).not.toContain('Drop to attach');
    expect(useAppStore.getState().items.map((i) => [i.kind, i.name, i.sessionId])).toEqual([
      ['url', 'a.example', 's1'],
    ]);
  });

  it('a dropped plain text becomes a note; dropped files are uploaded', async () => {
    api.uploadArtifactFile.mockResolvedValue({ fileId: 'f1' });
    const bar = drawBar();
    fireEvent.drop(bar, { dataTransfer: transfer({ 'text/plain': 'call the supplier' }) });
    fireEvent.drop(bar, {
      dataTransfer: transfer({}, [new File(['abc'], 'a.png', { type: 'image/png' })]),
    });
    await vi.waitFor(() => expect(useAppStore.getState().items[0].status).toBe('uploaded'));
    expect(useAppStore.getState().items.map((i) => [i.kind, i.name])).toEqual([
      ['image', 'a.png'],
      ['text', 'call the supplier'],
    ]);
    expect(api.uploadArtifactFile.mock.calls[0][2]).toEqual({ projectId: 'p1', sessionId: 's1' });
  });

  it('the link row adds on Enter, ignores blank text and closes on Escape', () => {
    drawBar();
    fireEvent.click(screen.getAllByRole('button', { name: 'Add URL' })[0]);
    const field = screen.getByRole('textbox', { name: 'URL to add' });
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(useAppStore.getState().items).toHaveLength(0);
    fireEvent.change(field, { target: { value: '  http://docs.test/a  ' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(useAppStore.getState().items.map((i) => i.name)).toEqual(['docs.test']);
    expect(screen.queryByRole('textbox', { name: 'URL to add' })).toBeNull();

    fireEvent.click(screen.getAllByRole('button', { name: 'Add URL' })[0]);
    fireEvent.change(screen.getByRole('textbox', { name: 'URL to add' }), {
      target: { value: 'draft' },
    });
    fireEvent.keyDown(screen.getByRole('textbox', { name: 'URL to add' }), { key: 'Escape' });
    expect(screen.queryByRole('textbox', { name: 'URL to add' })).toBeNull();
    expect(useAppStore.getState().items).toHaveLength(1);
  });
});
