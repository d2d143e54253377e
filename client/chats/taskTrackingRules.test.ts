// Browser receipts, writeback tiles and carry-on texts of the audit drawer; the bar's dots, the
// activity badge and time, and what a chat refresh adds to the activity feed.
import { describe, expect, it } from 'vitest';
import type { ChatMessage, TaskAudit, TaskTrace, WorkspaceTask } from '../core';
import {
  browserDetail,
  continuePrefill,
  continueQaPrefill,
  isBrowserTrace,
  taskResultText,
  writebackTiles,
} from './taskAuditRules';
import { testTask } from '../core/testing/tasks';
import { activityBadge, activityTime, newActivity, statusDot } from './taskTrackingRules';

function trace(fields: Partial<TaskTrace>): TaskTrace {
  return { id: 'tr', taskId: 't1', type: 'NOTE', content: '', createdAt: '', ...fields };
}

function task(fields: Partial<WorkspaceTask> = {}): WorkspaceTask {
  return testTask({ id: 't1', title: 'Check the page', status: 'SUCCESS', ...fields });
}

function audit(traces: TaskTrace[], taskFields: Partial<WorkspaceTask> = {}): TaskAudit {
  return {
    task: task(taskFields),
    traces,
    handoffs: [],
    summary: {
      totalTraces: traces.length,
      toolCallsCount: 2,
      memoryHits: 0,
      approvalsCount: 0,
      handoffCount: 0,
    },
  };
}

describe('browser runs in the audit', () => {
  it.each<[string, Partial<TaskTrace>, boolean]>([
    ['the browser service tool', { toolName: 'zarnu-browser-service' }, true],
    ['metadata flag', { metadata: { browserService: true } }, true],
    ['work package kind', { metadata: { workPackageKind: 'Browser_QA' } }, true],
    [
      'kind when the work package kind is empty',
      { metadata: { workPackageKind: '', kind: 'browser_qa' } },
      true,
    ],
    ['"browser-qa" in the title', { title: 'Run Browser-QA now' }, true],
    ['"browser qa" in the content', { content: 'the browser\nqa step' }, true],
    ['Chinese wording', { content: '打开浏览器检查' }, true],
    ['two characters between the words', { title: 'browser  qa' }, false],
    ['an unrelated trace', { title: 'Model ran', toolName: 'web-search' }, false],
  ])('%s', (_name, fields, expected) => {
    expect(isBrowserTrace(trace(fields))).toBe(expected);
  });

  it('reads the last browser run, field by field and record by record', () => {
    const detail = browserDetail(
      audit([
        trace({ toolName: 'zarnu-browser-service', metadata: { targetUrl: 'https://old.test' } }),
        trace({ title: 'Model ran' }),
        trace({
          title: 'Browser QA receipt',
          metadata: {
            targetUrl: '  https://meta.test  ',
            status: ' ',
            browserReceipt: {
              url: 'https://receipt.test',
              result: 'COLLECTED',
              reason: 'login wall',
              sources: ['https://a.test', 'https://b.test', ' ', 3],
              sourceUrls: 'https://a.test',
              screenshots: [],
            },
            result: {
              urls: [
                'https://c.test',
                'https://d.test',
                'https://e.test',
                'https://f.test',
                'https://g.test',
              ],
              screenshotUrl: 'shot-1.png',
            },
          },
        }),
      ]),
    );
    expect(detail).toEqual({
      pageUrl: 'https://meta.test',
      outcome: 'COLLECTED',
      failureReason: 'login wall',
      toolName: 'zarnu-browser-service',
      sources: [
        'https://a.test',
        'https://b.test',
        'https://c.test',
        'https://d.test',
        'https://e.test',
        'https://f.test',
      ],
      screenshots: ['shot-1.png'],
    });
  });

  it('falls back to the task status and gives nothing without a browser run', () => {
    const bare = browserDetail(
      audit([trace({ metadata: { browserService: true } })], { status: 'FAILED' }),
    );
    expect(bare).toMatchObject({ pageUrl: '', outcome: 'FAILED', sources: [], screenshots: [] });
    expect(browserDetail(audit([trace({ title: 'x' })]))).toBeNull();
  });

  it('counts the writeback tiles', () => {
    const a = audit(
      [trace({ metadata: { browserService: true, sources: ['s1'], screenshots: ['p1', 'p2'] } })],
      {
        outputText: 'done',
      },
    );
    expect(writebackTiles(a, browserDetail(a))).toEqual({
      steps: 1,
      tools: 2,
      sources: 3,
      outputs: 1,
    });
    const empty = audit([]);
    expect(writebackTiles(empty, browserDetail(empty))).toEqual({
      steps: 0,
      tools: 2,
      sources: 0,
      outputs: 0,
    });
  });
});

describe('carrying on from a task', () => {
  it.each<[string, TaskTrace[], Partial<WorkspaceTask>, string]>([
    [
      'the last tool trace wins',
      [
        trace({ type: 'TOOL_RESULT', content: ' first ' }),
        trace({ toolName: 'x', content: ' last ' }),
        trace({ type: 'NOTE', content: 'note' }),
      ],
      { outputText: 'out' },
      'last',
    ],
    [
      'an empty tool trace gives the output',
      [trace({ type: 'TOOL_ERROR', content: ' ' })],
      { outputText: 'out' },
      'out',
    ],
    ['then the input', [], { inputText: 'in' }, 'in'],
    ['then the title', [], {}, 'Check the page'],
  ])('%s', (_name, traces, fields, expected) => {
    expect(taskResultText(task(fields), traces)).toBe(expected);
  });

  it('prefills the first 900 characters of a long result', () => {
    const text = continuePrefill(audit([], { outputText: 'x'.repeat(2000) }), 'en');
    expect(text).toBe(`Continue from this task result:\n${'x'.repeat(900)}`);
    expect(continuePrefill(audit([], { outputText: 'ok' }), 'zh')).toBe(
      '基于这条任务结果继续推进：\nok',
    );
  });

  it('asks the composer to continue a browser check with what is known', () => {
    const detail = {
      pageUrl: 'https://a.test',
      outcome: '',
      failureReason: 'timeout',
      toolName: '',
      sources: [],
      screenshots: [],
    };
    expect(continueQaPrefill(detail, 'en')).toBe(
      '/browser_qa Continue the browser QA task. Verify access, key actions, screenshots, sources, and result.\nPage: https://a.test\nPrevious failure: timeout',
    );
    expect(continueQaPrefill({ ...detail, pageUrl: '', failureReason: '' }, 'zh')).toBe(
      '/browser_qa 继续检查刚才这条浏览器任务，补齐页面访问、关键动作、截图、来源和结果。',
    );
  });
});

describe('bar and activity', () => {
  it.each([
    ['RUNNING', 'running'],
    ['QUEUED', 'muted'],
    ['BLOCKED', 'warn'],
    ['PAUSED', 'warn'],
    ['SUCCESS', 'brand'],
    ['FAILED', 'danger'],
    ['CANCELLED', 'muted'],
    ['SOMETHING', 'muted'],
  ])('a %s task has a %s dot', (status, tone) => {
    expect(statusDot(status)).toBe(tone);
  });

  it.each([
    [0, null],
    [1, '1'],
    [9, '9'],
    [12, '9+'],
  ])('an unseen count of %s shows %s', (count, badge) => {
    expect(activityBadge(count)).toBe(badge);
  });

  it('shows activity times in each locale', () => {
    const afternoon = new Date(2026, 0, 5, 15, 7).toISOString();
    const morning = new Date(2026, 0, 5, 0, 30).toISOString();
    expect(activityTime(afternoon, 'en')).toBe('3:07 PM');
    expect(activityTime(morning, 'en')).toBe('12:30 AM');
    expect(activityTime(afternoon, 'zh')).toBe('15:07');
    expect(activityTime(morning, 'zh')).toBe('00:30');
    expect(activityTime('not a time', 'en')).toBe('');
  });

  it('feeds replies and outputs that arrived since the chat was last seen', () => {
    const msg = (id: string, fields: Partial<ChatMessage>): ChatMessage => ({
      id,
      role: 'assistant',
      text: `text ${id}`,
      createdAt: `2026-01-01T10:0${id.length}:00Z`,
      ...fields,
    });
    const messages = [
      msg('old', { agentId: 'Iris' }),
      msg('mine', { role: 'user' }),
      msg('receipt', { role: 'system' }),
      msg('new', { agentId: 'Max' }),
      msg('out', {
        card: {
          type: 'OUTPUT',
          artifactId: 'a1',
          artifactTitle: 'Plan.md',
          downloadUrl: 'http://s/a1',
          qualityReviewRequired: false,
        },
      }),
    ];
    expect(newActivity(messages, undefined)).toEqual({ replies: [], outputs: [] });
    expect(newActivity(messages, new Set(['old']))).toEqual({
      replies: [
        { id: 'new', agentName: 'Max', text: 'text new', receivedAt: messages[3].createdAt },
      ],
      outputs: [
        {
          id: 'a1',
          title: 'Plan.md',
          downloadUrl: 'http://s/a1',
          receivedAt: messages[4].createdAt,
        },
      ],
    });
  });
});
