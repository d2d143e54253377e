// Project memory and outputs: an uploaded file is listed in the outputs drawer, saved to memory
// and continued in the composer; a memory is added and deleted in the memory drawer.
import { describe, expect, it } from 'vitest';
import { axeViolations, e2eSuite } from './harness';
import { eventually } from './chats-support';
import { closeDrawer, openDrawerFromMe, toastShown, TOASTS } from './team-support';

const suite = e2eSuite();

describe('memory and outputs drawers', () => {
  it('an upload becomes an output, a memory and a composer prefill; memory is added and deleted', async () => {
    await suite.startServer();
    const { page } = await suite.openApp({ locale: 'en' });
    await expect
      .poll(() => page.getByTestId('native-chat-title').textContent())
      .toBe('Operations command room');

    const chooser = page.waitForEvent('filechooser');
    await page.getByRole('button', { name: 'Choose files' }).click();
    await (
      await chooser
    ).setFiles([{ name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('one\ntwo\n') }]);
    await eventually(() => page.getByTestId('native-drop-status').allTextContents()).toEqual([
      '8 B ✓',
    ]);

    let drawer = await openDrawerFromMe(page, 'artifacts');
    const output = drawer.getByTestId('native-artifact-item');
    await output.waitFor();
    expect(await output.textContent()).toContain('notes.txt');
    expect(await output.textContent()).toContain('text · COMPLETED · zarnu-server · ');
    expect(await output.textContent()).toContain('Text file, 2 lines');

    const save = output.getByTestId('native-artifact-save-memory');
    await save.click();
    await toastShown(page, 'Output saved to memory');
    await expect.poll(() => save.textContent()).toBe('In memory');
    expect(await save.isDisabled()).toBe(true);
    expect(await axeViolations(page, TOASTS), 'outputs drawer').toEqual([]);

    await output.getByTestId('native-artifact-continue').click();
    await toastShown(page, 'Added to composer');

    drawer = await openDrawerFromMe(page, 'memory');
    const items = drawer.getByTestId('native-memory-item');
    await eventually(() => items.count()).toBe(1);
    expect(await items.first().textContent()).toContain('FACTPROJECT');
    expect(await items.first().textContent()).toContain('ARTIFACT · ');

    await drawer.getByTestId('native-memory-add-input').fill('Invoices go out on Fridays');
    await drawer.getByTestId('native-memory-add').click();
    await toastShown(page, 'Memory saved');
    await eventually(() => items.count()).toBe(2);
    expect(await drawer.getByTestId('native-memory-add-input').inputValue()).toBe('');
    const added = items.filter({ hasText: 'Invoices go out on Fridays' });
    expect(await added.textContent()).toContain('CUSTOMPROJECT');
    expect(await added.textContent()).toContain('#native-client#manual');
    expect(await axeViolations(page, TOASTS), 'memory drawer').toEqual([]);

    await added.getByRole('button', { name: 'Delete' }).click();
    await toastShown(page, 'Memory removed');
    await eventually(() => items.count()).toBe(1);
    await closeDrawer(page);

    // The composer picks up the output when the chats view is shown again.
    await page.evaluate(() => (window.location.hash = '#/chats'));
    await eventually(() => page.getByTestId('native-chat-input').inputValue()).toBe(
      'Continue from this output: notes.txt\n\nText file, 2 lines',
    );
  });
});
