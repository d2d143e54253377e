// Starting a chat from a template, and handing a web page to the team for a browser check whose
// result is written back as a receipt, against a real zarnu-server.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { e2eSuite } from './harness';
import {
  eventually,
  listSessions,
  messageEntries,
  nextTaskRequest,
  signInAsDeveloper,
  type WorkspaceClient,
} from './chats-support';

const suite = e2eSuite();

interface ServerTask {
  id: string;
  status: string;
  templateId?: string;
  workPackageKind?: string;
  inputText?: string;
}
interface ServerTrace {
  traceType: string;
  toolName?: string;
  metadata?: Record<string, unknown>;
}

const toastTexts = (page: Page) => page.getByTestId('native-toast').allTextContents();

async function tasksOf(api: WorkspaceClient, sessionId: string): Promise<ServerTask[]> {
  const page = await api.call<{ items: ServerTask[] }>(
    'GET',
    `/workspace/sessions/${encodeURIComponent(sessionId)}/tasks?limit=30&order=desc`,
  );
  return page.items;
}

describe('templates and the browser task panel', () => {
  it('a task template starts a new chat with its first task running', async () => {
    const server = await suite.startServer();
    const api = await signInAsDeveloper(server.url);
    const { page } = await suite.openApp({ locale: 'en', route: 'me' });

    await page.getByTestId('native-me-open-templates').click();
    const drawer = page.getByTestId('native-templates-drawer');
    const items = drawer.getByTestId('native-template-item');
    await eventually(() => items.count()).toBe(10);
    expect(await page.getByTestId('native-templates-drawer-title').textContent()).toBe('Templates');
    expect(await drawer.getByTestId('native-template-category').allTextContents()).toEqual([
      'All',
      'Legal',
      'Operations',
      'Sales',
      'Collaboration',
      'Approval',
    ]);
    // The search reaches the category label; a category narrows it further.
    await drawer.getByTestId('native-template-search').fill('approval');
    await eventually(() => items.count()).toBe(3);
    await drawer.getByTestId('native-template-search').fill('');
    await drawer.getByTestId('native-template-category').filter({ hasText: 'Legal' }).click();
    await eventually(() => items.count()).toBe(1);
    const card = items.first();
    expect(await card.textContent()).toContain('~2 min · 0 runs');

    const created = page.waitForResponse(
      (r) => r.request().method() === 'POST' && new URL(r.url()).pathname === '/workspace/tasks',
    );
    await card.getByTestId('native-template-use').click();
    const task = ((await (await created).json()) as { data: ServerTask }).data;

    await eventually(() => page.evaluate(() => window.location.hash)).toBe('#/chats');
    await eventually(() => drawer.count()).toBe(0);
    await eventually(() => toastTexts(page)).toContain('Started Contract redline');
    await eventually(() => page.getByTestId('native-chat-title').textContent()).toBe(
      'Contract redline',
    );
    const row = page.getByTestId('native-chat-row').filter({ hasText: 'Contract redline' });
    await eventually(() => row.getAttribute('aria-current')).toBe('page');

    const chat = (await listSessions(api)).find((s) => s.title === 'Contract redline');
    expect(chat).toBeDefined();
    const tasks = await tasksOf(api, chat!.id);
    expect(tasks.map((t) => [t.id, t.templateId])).toEqual([[task.id, 'contract-redline']]);
    // The project's contract workflow ends with a person, so the task runs up to that step.
    await eventually(async () => (await tasksOf(api, chat!.id))[0].status, {
      timeout: 45_000,
    }).toBe('WAITING_APPROVAL');
    await eventually(async () => (await messageEntries(page)).map((m) => m.text).join('\n'), {
      timeout: 30_000,
    }).toContain('Review a contract, list risky clauses and propose redlines.');
    const approval = page.getByTestId('native-inline-card').filter({ hasText: 'Needs human:' });
    await eventually(() => approval.count(), { timeout: 30_000 }).toBe(1);
  });

  it('a background browser check ends as a receipt in the chat and in the task trace', async () => {
    const server = await suite.startServer();
    const api = await signInAsDeveloper(server.url);
    const { page } = await suite.openApp({ locale: 'en' });
    await eventually(() => page.getByTestId('native-chat-title').textContent()).toBe(
      'Operations command room',
    );
    const [chat] = await listSessions(api);

    await page.getByTestId('native-browser-button').click();
    const panel = page.getByTestId('composer-browser-panel');
    await panel.getByTestId('browser-launch-url').fill('http://127.0.0.1:9/pricing');
    await panel.getByTestId('browser-launch-instruction').fill('Check the plan table');
    const request = nextTaskRequest(page);
    await panel.getByTestId('browser-launch-ai-collect').click();
    expect(await request).toMatchObject({
      inputText:
        '/browser_qa Check the plan table\nPage: http://127.0.0.1:9/pricing\nMode: AI collection',
      requireConfirmation: false,
      recipientMode: 'ALL',
      chatScope: 'SESSION',
      workPackageHint: { kind: 'browser_qa' },
    });
    await eventually(() => toastTexts(page)).toContain('AI browser collection queued');
    expect(await page.getByTestId('native-workpack-chip').getAttribute('data-kind')).toBe(
      'browser_qa',
    );
    await eventually(async () => (await tasksOf(api, chat.id))[0]?.status, {
      timeout: 45_000,
    }).toBe('COMPLETED');
    const [check] = await tasksOf(api, chat.id);

    // Nothing filled in: a warning, and nothing is written.
    let written = 0;
    page.on('request', (r) => {
      if (r.method() === 'POST' && r.url().endsWith('/tool-result')) written += 1;
    });
    await panel.getByTestId('browser-result-writeback').click();
    await eventually(() => toastTexts(page)).toContain('Add a finding or failure reason first');
    expect(written).toBe(0);

    await panel.getByTestId('browser-result-summary').fill('Plan table lists three tiers');
    await panel
      .getByTestId('browser-result-sources')
      .fill('http://127.0.0.1:9/pricing, http://127.0.0.1:9/faq');
    expect(await panel.getByTestId('browser-result-status-hint').textContent()).toBe(
      'Screenshots and sources sync to chat, task replay, and outputs.',
    );
    await panel.getByTestId('browser-result-writeback').click();
    await eventually(() => toastTexts(page)).toContain('Browser result written back');
    expect(written).toBe(1);
    expect(await panel.getByTestId('browser-result-summary').inputValue()).toBe('');
    expect(await panel.getByTestId('browser-result-sources').inputValue()).toBe('');
    expect(await panel.getByTestId('browser-launch-url').inputValue()).toBe(
      'http://127.0.0.1:9/pricing',
    );
    await eventually(async () =>
      (await messageEntries(page)).some((m) => m.text.includes('Plan table lists three tiers')),
    ).toBe(true);

    // The check's own receipt and the written-back one are browser traces of the task.
    const traces = await api.call<{ items: ServerTrace[] }>(
      'GET',
      `/workspace/tasks/${encodeURIComponent(check.id)}/traces`,
    );
    const browser = traces.items.filter((t) => t.toolName === 'zarnu-browser-service');
    expect(browser.at(0)?.metadata).toMatchObject({
      browserService: true,
      targetUrl: 'http://127.0.0.1:9/pricing',
    });
    expect(browser.at(-1)).toMatchObject({
      traceType: 'TOOL_RESULT',
      metadata: {
        title: 'Browser QA result receipt',
        status: 'SUCCESS',
        browserService: true,
        targetUrl: 'http://127.0.0.1:9/pricing',
        sourceUrls: ['http://127.0.0.1:9/pricing', 'http://127.0.0.1:9/faq'],
      },
    });

    // Closing and reopening the panel keeps what is typed.
    await panel.getByTestId('browser-launch-close').click();
    await eventually(() => panel.count()).toBe(0);
    await page.getByTestId('native-browser-button').click();
    expect(await panel.getByTestId('browser-launch-instruction').inputValue()).toBe(
      'Check the plan table',
    );
  });
});
