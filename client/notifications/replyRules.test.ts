import { describe, expect, it } from 'vitest';
import type { ChatMessage, WorkspaceTask } from '../core';
import { chatNotice, chatOfNotice, endedTasks, newReplies, type ChatNews } from './replyRules';

const msg = (id: string, role: ChatMessage['role'], text: string, extra = {}): ChatMessage => ({
  id,
  role,
  text,
  createdAt: '2026-01-02T03:04:05Z',
  ...extra,
});
const task = (id: string, status: WorkspaceTask['status'], agent = 'Iris') =>
  ({ id, status, title: `Task ${id}`, agent }) as WorkspaceTask;

describe('what is news in a chat', () => {
  it("a chat's first read is what was already there; later only teammates' new replies count", () => {
    const first = newReplies(undefined, [msg('m1', 'assistant', 'Old answer')]);
    expect(first.news).toEqual([]);

    const next = newReplies(first.known, [
      msg('m1', 'assistant', 'Old answer'),
      msg('m2', 'user', 'My own question'),
      msg('m3', 'assistant', 'Here is the plan', { agentId: 'Iris' }),
      msg('m4', 'system', 'Task started'),
      msg('m5', 'assistant', 'Approve?', { card: { type: 'APPROVAL' } }),
      msg('m6', 'assistant', '', { card: { type: 'OUTPUT', artifactTitle: 'Q3 report.pdf' } }),
    ]);
    expect(next.news).toEqual([
      { sender: 'Iris', text: 'Here is the plan' },
      { sender: 'AI', text: 'Q3 report.pdf' },
    ]);
    // Read again, nothing is new.
    expect(newReplies(next.known, [msg('m3', 'assistant', 'Here is the plan')]).news).toEqual([]);
  });

  it('a task is news once, when it finishes or fails; never on the first read', () => {
    const first = endedTasks(undefined, [task('t1', 'RUNNING'), task('t0', 'SUCCESS')], 'en');
    expect(first.news).toEqual([]);
    const next = endedTasks(
      first.known,
      [
        task('t1', 'SUCCESS'),
        task('t0', 'SUCCESS'),
        task('t2', 'FAILED', ''),
        task('t3', 'QUEUED'),
      ],
      'en',
    );
    expect(next.news).toEqual([
      { sender: 'Iris', text: 'Task done: Task t1' },
      { sender: 'AI', text: 'Task failed: Task t2' },
    ]);
    expect(endedTasks(next.known, [task('t1', 'SUCCESS')], 'zh').news).toEqual([]);
    expect(endedTasks(first.known, [task('t1', 'FAILED')], 'zh').news).toEqual([
      { sender: 'Iris', text: '任务失败:Task t1' },
    ]);
  });
});

describe('one notification per chat for what came since the user looked', () => {
  const iris = (text: string): ChatNews => ({ sender: 'Iris', text });
  it.each([
    ['one reply', [iris('Done.\nDetails follow')], 'en', 'Iris · Launch', 'Done.'],
    [
      'a burst, titled by the latest sender',
      [iris('First'), { sender: 'Rex', text: '\n  Second line first\nmore' }],
      'en',
      'Rex · Launch',
      '2 new messages\nSecond line first',
    ],
    [
      'a burst in Chinese',
      [iris('一'), iris('二'), iris('三')],
      'zh',
      'Iris · Launch',
      '3 条新消息\n三',
    ],
    ['a long line is cut', [iris('a'.repeat(300))], 'en', 'Iris · Launch', `${'a'.repeat(119)}…`],
  ] as const)('%s', (_, news, locale, title, body) => {
    expect(chatNotice('c1', 'Launch', [...news], locale)).toEqual({ id: 'chat:c1', title, body });
  });

  it('names no chat it does not know, and raises nothing without news', () => {
    expect(chatNotice('c1', '', [iris('Hi')], 'en')?.title).toBe('Iris');
    expect(chatNotice('c1', 'Launch', [], 'en')).toBeNull();
  });

  it.each([
    ['chat:c1', 'c1'],
    ['chat:', null],
    ['approval:a1', null],
  ])('the chat of notification %s', (id, chat) => {
    expect(chatOfNotice(id)).toBe(chat);
  });
});
