// The chat information page and the workflow drawer against a real zarnu-server: settings that
// the chat list follows, and a workflow whose human step stops new work as an approval.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { e2eSuite } from './harness';
import { eventually, listSessions, signInAsDeveloper } from './chats-support';

const suite = e2eSuite();

const toastTexts = (page: Page) => page.getByTestId('native-toast').allTextContents();
const rowNames = (page: Page) =>
  page
    .getByTestId('native-chat-row')
    .evaluateAll((rows) => rows.map((r) => r.getAttribute('title') ?? r.textContent ?? ''));
const nodeTypes = (page: Page) =>
  page
    .getByTestId('native-workflow-node')
    .evaluateAll((nodes) => nodes.map((n) => n.getAttribute('data-type')));

async function openInfo(page: Page, chatTitle: string) {
  await eventually(() => page.getByTestId('native-chat-title').textContent()).toBe(chatTitle);
  await page.getByTestId('native-chat-title').click();
  await eventually(() => page.getByTestId('group-info-title').textContent()).toBe(chatTitle);
}

describe('chat information and workflow', () => {
  it('rename, pin and archive a chat from its information page; the chat list follows', async () => {
    const server = await suite.startServer();
    const api = await signInAsDeveloper(server.url);
    const [room] = await listSessions(api);
    await api.call('POST', '/workspace/sessions', {
      projectId: room.projectId,
      title: 'Side room',
      sessionMode: 'CHAT',
    });
    const { page } = await suite.openApp({ locale: 'en' });
    await eventually(() => rowNames(page)).toEqual(['Side room', 'Operations command room']);
    await page
      .getByTestId('native-chat-row')
      .filter({ hasText: 'Operations command room' })
      .click();
    await openInfo(page, 'Operations command room');

    await eventually(() => page.title()).toBe('Zarnu · Chat Info');
    expect(await page.getByText('4 AI members').count()).toBe(1);
    expect(await page.getByRole('button', { name: 'View all members' }).count()).toBe(1);
    expect(await page.getByTestId('group-info-pin').textContent()).toContain('Off');

    await page.getByTestId('group-info-rename').click();
    const field = page.getByTestId('group-info-rename-input');
    await field.fill('Ops war room');
    await field.press('Enter');
    await eventually(() => toastTexts(page)).toContain('Group renamed');
    await eventually(() => page.getByTestId('group-info-title').textContent()).toBe('Ops war room');
    expect(await field.count()).toBe(0);

    await page.getByTestId('group-info-pin').click();
    await eventually(() => toastTexts(page)).toContain('Chat pinned');
    await eventually(() => page.getByTestId('group-info-pin').textContent()).toContain('On');
    await page.getByTestId('group-info-report-policy').click();
    await eventually(() => page.getByTestId('group-info-report-policy').textContent()).toContain(
      'Anytime',
    );

    await page.getByRole('button', { name: 'Back' }).click();
    await eventually(() => page.evaluate(() => window.location.hash)).toBe('#/chats');
    // Pinned chats lead the list.
    await eventually(() => rowNames(page)).toEqual(['Ops war room', 'Side room']);
    expect((await listSessions(api)).find((s) => s.id === room.id)).toMatchObject({
      title: 'Ops war room',
      pinned: true,
      reportPolicy: 'always',
    });

    await openInfo(page, 'Ops war room');
    await page.getByTestId('group-info-archive').click();
    expect(await page.getByText('Archive this group?').count()).toBe(1);
    await page.getByTestId('group-info-action-confirm').click();
    await eventually(() => toastTexts(page)).toContain('Group archived');
    await eventually(() => page.evaluate(() => window.location.hash)).toBe('#/chats');
    await eventually(() => rowNames(page)).toEqual(['Side room']);
    await eventually(() => page.getByTestId('native-chat-title').textContent()).toBe('Side room');
  });

  it('a saved workflow stops new work at its human step; a recommended one replaces it', async () => {
    const server = await suite.startServer();
    const api = await signInAsDeveloper(server.url);
    const [room] = await listSessions(api);
    const { page } = await suite.openApp({ locale: 'en' });
    await openInfo(page, 'Operations command room');

    await page.getByTestId('group-info-workflow').click();
    const drawer = page.getByTestId('native-workflow-drawer');
    await eventually(() => drawer.getAttribute('data-session-id')).toBe(room.id);
    await eventually(() => page.evaluate(() => window.location.hash)).toBe('#/chats');
    await eventually(() => nodeTypes(page)).toEqual(['AI', 'HUMAN_GATE']);
    expect(await drawer.getByTestId('native-workflow-default-route').textContent()).toBe(
      'Iris · AI first pass',
    );

    // Two AI steps, then the human step.
    await drawer.getByTestId('native-workflow-node-remove').nth(1).click();
    await drawer.getByTestId('native-workflow-add-ai').click();
    await drawer.getByTestId('native-workflow-add-human').click();
    await eventually(() => nodeTypes(page)).toEqual(['AI', 'AI', 'HUMAN_GATE']);
    await drawer
      .getByTestId('native-workflow-node-ai-select')
      .nth(1)
      .selectOption({ label: 'Rex · Risk' });
    const human = drawer.getByTestId('native-workflow-node').nth(2);
    expect(await human.getByTestId('native-workflow-human-assignee').count()).toBe(1);
    await drawer.getByTestId('native-workflow-save').click();
    await eventually(() => toastTexts(page)).toContain('Workflow saved');
    await eventually(() => drawer.count()).toBe(0);

    const saved = await api.call<{ workflowNodes: { type: string; label: string }[] }>(
      'GET',
      `/workspace/sessions/${encodeURIComponent(room.id)}/workflow-config`,
    );
    expect(saved.workflowNodes.map((n) => [n.type, n.label])).toEqual([
      ['AI', 'AI first pass'],
      ['AI', 'AI node 2'],
      ['HUMAN_GATE', 'Human node 3'],
    ]);

    const input = page.getByTestId('native-chat-input');
    await input.fill('Prepare the renewal pack');
    await input.press('Control+Enter');
    const approval = page
      .getByTestId('native-inline-card')
      .filter({ hasText: 'Needs human: Local developer · Human node 3' });
    await eventually(() => approval.count(), { timeout: 45_000 }).toBe(1);
    expect(await approval.getByRole('button', { name: 'Approve' }).count()).toBe(1);

    // The recommended collaboration template of a contract project replaces the chain.
    await openInfo(page, 'Operations command room');
    await page.getByTestId('group-info-workflow').click();
    const init = drawer.getByTestId('native-workflow-init');
    await eventually(() => init.textContent()).toBe(
      'Use recommended workflow · contract-risk-ladder',
    );
    await init.click();
    await eventually(() => toastTexts(page)).toContain('Workflow initialized');
    await eventually(() =>
      drawer
        .getByTestId('native-workflow-node')
        .evaluateAll((nodes) => nodes.map((n) => n.getAttribute('data-key'))),
    ).toEqual(['intake', 'risk', 'summary', 'confirm']);
    expect(await drawer.getByTestId('native-workflow-default-route').textContent()).toBe(
      'Iris · Intake',
    );
    const replaced = await api.call<{ templateId?: string; workflowNodes: unknown[] }>(
      'GET',
      `/workspace/sessions/${encodeURIComponent(room.id)}/workflow-config`,
    );
    expect(replaced.templateId).toBe('contract-risk-ladder');
    expect(replaced.workflowNodes).toHaveLength(4);
  });
});
