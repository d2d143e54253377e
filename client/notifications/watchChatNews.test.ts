import { QueryClient } from '@tanstack/react-query';
import { describe, expect, it, vi } from 'vitest';
import {
  cacheKeys,
  type ChatDetail,
  type ChatMessage,
  type ShellNotification,
  type WorkspaceTask,
} from '../core';
import { watchChatNews, type ChatNewsDeps } from './watchChatNews';

const URL = 'http://127.0.0.1:8080';
const reply = (id: string, text: string, role: ChatMessage['role'] = 'assistant'): ChatMessage => ({
  id,
  role,
  text,
  agentId: 'Iris',
  createdAt: '2026-01-02T03:04:05Z',
});
const detail = (chatId: string, messages: ChatMessage[]) =>
  ({ session: { id: chatId, projectId: 'p1', name: `Chat ${chatId}` }, messages }) as ChatDetail;

function harness(fields: Partial<ChatNewsDeps> = {}) {
  const cache = new QueryClient();
  const shown: ShellNotification[] = [];
  const activations: (() => void)[] = [];
  const deps: ChatNewsDeps = {
    backendUrl: () => URL,
    locale: () => 'en',
    wanted: () => true,
    show: vi.fn(async (notice: ShellNotification, onActivated: () => void) => {
      shown.push(notice);
      activations.push(onActivated);
      return true;
    }),
    openChat: vi.fn(),
    setUnread: vi.fn(),
    ...fields,
  };
  const watch = watchChatNews(cache, deps);
  // A poll's answer, as the chat's queries write it.
  const poll = async (chatId: string, messages: ChatMessage[]) => {
    cache.setQueryData(cacheKeys.chatDetail(URL, chatId), detail(chatId, messages));
    await Promise.resolve();
  };
  const pollTasks = async (chatId: string, tasks: Partial<WorkspaceTask>[]) => {
    cache.setQueryData(cacheKeys.chatTasks(URL, chatId), tasks);
    await Promise.resolve();
  };
  return { cache, deps, watch, shown, activations, poll, pollTasks };
}

describe('desktop notifications from the chats the client reads', () => {
  it('a burst in one chat is one notification, replaced as it grows; nothing from the first read', async () => {
    const h = harness();
    await h.poll('c1', [reply('m1', 'Already there')]);
    await h.poll('c2', [reply('x1', 'Other chat')]);
    await h.pollTasks('c1', [{ id: 't1', status: 'RUNNING', title: 'Draft' }]);
    expect(h.shown).toEqual([]);

    await h.poll('c1', [reply('m1', 'Already there'), reply('m2', 'Mine', 'user')]);
    expect(h.shown).toEqual([]);
    await h.poll('c1', [reply('m1', 'x'), reply('m2', 'Mine', 'user'), reply('m3', 'Plan ready')]);
    await h.pollTasks('c1', [{ id: 't1', status: 'SUCCESS', title: 'Draft', agent: 'Rex' }]);
    await h.poll('c2', [reply('x1', 'Other chat'), reply('x2', 'Hello')]);
    expect(h.shown).toEqual([
      { id: 'chat:c1', title: 'Iris · Chat c1', body: 'Plan ready' },
      { id: 'chat:c1', title: 'Rex · Chat c1', body: '2 new messages\nTask done: Draft' },
      { id: 'chat:c2', title: 'Iris · Chat c2', body: 'Hello' },
    ]);
    expect(h.deps.setUnread).toHaveBeenCalledTimes(1);
    expect(h.deps.setUnread).toHaveBeenLastCalledWith(true);

    // Activating it opens that chat in its project.
    h.activations[0]();
    expect(h.deps.openChat).toHaveBeenCalledWith('c1', 'p1');

    // Once the user looks, the next reply starts a fresh count and asks for attention again.
    h.watch.looked();
    expect(h.deps.setUnread).toHaveBeenLastCalledWith(false);
    await h.poll('c2', [reply('x1', 'a'), reply('x2', 'b'), reply('x3', 'Again')]);
    expect(h.shown.at(-1)).toEqual({ id: 'chat:c2', title: 'Iris · Chat c2', body: 'Again' });
    expect(h.deps.setUnread).toHaveBeenLastCalledWith(true);
    h.watch.stop();
  });

  it('a muted chat, switched-off notifications or a window in sight raise nothing and keep no count', async () => {
    let inSight = true;
    const h = harness({
      wanted: (chatId) => chatId !== 'muted',
      show: vi.fn(async () => !inSight),
    });
    await h.poll('muted', []);
    await h.poll('muted', [reply('m1', 'Quiet')]);
    expect(h.deps.show).not.toHaveBeenCalled();

    await h.poll('c1', []);
    await h.poll('c1', [reply('m1', 'Seen at once')]);
    inSight = false;
    await h.poll('c1', [reply('m1', 'Seen at once'), reply('m2', 'Later')]);
    expect(vi.mocked(h.deps.show).mock.calls.map(([n]) => n.body)).toEqual([
      'Seen at once',
      'Later',
    ]);
    expect(h.deps.setUnread).toHaveBeenCalledTimes(1);
  });

  it("reads only the chats of the server in use, and the chat's own keys", async () => {
    const h = harness();
    h.cache.setQueryData(cacheKeys.chatDetail('http://other', 'c1'), detail('c1', []));
    h.cache.setQueryData(
      cacheKeys.chatDetail('http://other', 'c1'),
      detail('c1', [reply('m', 'x')]),
    );
    h.cache.setQueryData(cacheKeys.keptChatRecord(URL, 'c1'), { id: 'c1' });
    h.cache.setQueryData(cacheKeys.chatTasks(URL, 'c1'), { not: 'a list' });
    await Promise.resolve();
    expect(h.shown).toEqual([]);
  });
});
