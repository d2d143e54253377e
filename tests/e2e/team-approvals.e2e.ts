// Approvals against a local workspace server: the team pauses for a human, the reminders banner
// says so on every screen and leads to the approvals page, where one approval is approved and
// one refused, and the tasks go on accordingly.
import { describe, expect, it } from 'vitest';
import { eventually, listSessions, signInAsDeveloper } from './chats-support';
import { axeViolations, e2eSuite } from './harness';

const suite = e2eSuite();

describe('approvals', () => {
  it('the banner leads to the approvals page, where decisions let the team go on', async () => {
    const server = await suite.startServer();
    const api = await signInAsDeveloper(server.url);
    const [chat] = await listSessions(api);
    const ask = async (inputText: string) => {
      const task = await api.call<{ id: string }>('POST', '/workspace/tasks', {
        sessionId: chat.id,
        inputText,
        requireConfirmation: true,
      });
      await eventually(async () => (await status(task.id)) === 'WAITING_APPROVAL').toBe(true);
      return task.id;
    };
    const status = async (taskId: string) =>
      (await api.call<{ status: string }>('GET', `/workspace/tasks/${taskId}`)).status;
    const offer = await ask('Send the offer to Acme');
    const invoice = await ask('Pay the Globex invoice');

    const { page } = await suite.openApp({ locale: 'en', route: 'team' });
    const banner = page.getByRole('button', { name: '2 approvals waiting · View' });
    await banner.waitFor();
    expect(await page.getByTestId('native-reminders-banner').getAttribute('data-kind')).toBe(
      'PENDING',
    );
    await banner.click();
    await eventually(() => page.title()).toBe('Zarnu · Approvals');

    const cards = page.getByTestId('native-approval-card');
    await eventually(() => cards.count()).toBe(2);
    expect(await page.getByTestId('native-approvals-count').textContent()).toBe('2');
    // Newest first, as the server lists them.
    const summaries = await cards.allTextContents();
    expect(summaries[0]).toContain('Confirm before Iris continues: Pay the Globex invoice');
    expect(summaries[0]).toContain('High risk');
    expect(summaries[0]).toContain('Iris · Contract Review');
    expect(summaries[1]).toContain('Send the offer to Acme');
    expect(await axeViolations(page), 'approvals page').toEqual([]);

    await cards.nth(1).getByTestId('native-approval-approve').click();
    await eventually(() => page.getByText('Going ahead').count()).toBe(1);
    await eventually(() => cards.count()).toBe(1);
    await eventually(() => status(offer)).toBe('COMPLETED');

    await cards.first().getByTestId('native-approval-reject').click();
    await eventually(() => page.getByText('Holding off').count()).toBe(1);
    await eventually(() => page.getByTestId('native-approval-decided').count()).toBe(2);
    expect(await status(invoice)).toBe('CANCELLED');
    const decided = page.getByTestId('native-approval-decided');
    expect(
      await decided.evaluateAll((rows) => rows.map((r) => r.getAttribute('data-status'))),
    ).toEqual(['REJECTED', 'APPROVED']);
    expect(await decided.first().textContent()).toContain('No');
    expect(await decided.last().textContent()).toContain('OK');
  }, 150_000);
});
