// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { DroppedItem } from '../core';

const cancelUpload = vi.hoisted(() => vi.fn<(id: string) => Promise<void>>(async () => undefined));
vi.mock('../core', async (original) => ({
  ...(await original<object>()),
  cancelUpload,
}));

const { useAppStore } = await import('../core');
const { DroppedTray } = await import('./DroppedTray');

const item = (id: string, status: DroppedItem['status'], size?: number): DroppedItem => ({
  id,
  kind: 'file',
  name: `${id}.bin`,
  uploadedAt: '2026-01-02T03:04:05Z',
  status,
  ...(size !== undefined ? { size } : {}),
});

const chip = (name: string) =>
  screen.getAllByTestId('native-drop-item').find((c) => c.dataset.name === name)!;

beforeEach(() => {
  cancelUpload.mockClear();
  useAppStore.setState({
    locale: 'en',
    items: [item('big', 'uploading'), item('next', 'uploading'), item('gone', 'cancelled', 10)],
    uploadProgress: {
      big: { sent: 12 * 2 ** 20, total: 2 * 2 ** 30 },
      next: { sent: 0, total: 0 },
    },
  });
});
afterEach(cleanup);

describe('native uploads in the tray', () => {
  it('shows bytes sent of the whole as they arrive, and which files wait their turn', () => {
    render(<DroppedTray />);
    const bar = within(chip('big.bin')).getByRole('progressbar', { name: 'Uploading big.bin' });
    expect(bar.getAttribute('aria-valuetext')).toBe('12.0 MB of 2.0 GB');
    expect(bar.getAttribute('aria-valuemax')).toBe(String(2 * 2 ** 30));
    expect(within(chip('next.bin')).getByTestId('native-drop-status').textContent).toBe('waiting…');
    expect(within(chip('gone.bin')).getByTestId('native-drop-status').textContent).toBe(
      '10 B cancelled',
    );

    act(() => useAppStore.getState().setUploadProgress('big', { sent: 2 ** 30, total: 2 ** 31 }));
    expect(bar.getAttribute('aria-valuenow')).toBe(String(2 ** 30));
    expect(bar.getAttribute('aria-valuetext')).toBe('1.0 GB of 2.0 GB');

    act(() => useAppStore.getState().setLocale('zh'));
    expect(within(chip('big.bin')).getByRole('progressbar').getAttribute('aria-valuetext')).toBe(
      '1.0 GB / 2.0 GB',
    );
    expect(within(chip('gone.bin')).getByTestId('native-drop-status').textContent).toBe(
      '10 B 已取消',
    );
  });

  it('cancels one file, and removing a file still being sent cancels it too', () => {
    render(<DroppedTray />);
    fireEvent.click(
      within(chip('big.bin')).getByRole('button', { name: 'Cancel upload of big.bin' }),
    );
    expect(cancelUpload).toHaveBeenCalledWith('big');
    // The chip says so once the shell reports the file's end; until then it is still sent.
    expect(useAppStore.getState().items.map((i) => i.id)).toEqual(['big', 'next', 'gone']);

    fireEvent.click(within(chip('next.bin')).getByRole('button', { name: 'Remove next.bin' }));
    expect(cancelUpload).toHaveBeenLastCalledWith('next');
    expect(useAppStore.getState().items.map((i) => i.id)).toEqual(['big', 'gone']);
    expect(Object.keys(useAppStore.getState().uploadProgress)).toEqual(['big']);

    // Files that have ended, and uploads of the attach bar, offer nothing to cancel.
    expect(within(chip('gone.bin')).queryByRole('button', { name: /Cancel upload/ })).toBeNull();
    act(() => useAppStore.getState().addItem(item('picked', 'uploading', 8)));
    expect(within(chip('picked.bin')).getByTestId('native-drop-status').textContent).toBe(
      '8 B uploading…',
    );
    expect(within(chip('picked.bin')).queryByRole('button', { name: /Cancel upload/ })).toBeNull();
  });
});
