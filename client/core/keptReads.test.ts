import { describe, expect, it, vi } from 'vitest';
import { cacheKeys } from './cacheKeys';
import { readSessionTasks, type SessionTaskReads } from './keptReads';
import { createQueryCache } from './queryCache';
import type { WorkspaceTask } from './records';

const URL = 'http://127.0.0.1:1';

// A server whose chat "s1" has tasks run by members; the member list can change under it.
function fakeServer(members: { id: string; name: string }[], taskMembers: string[]) {
  const api = {
    sessionMembers: vi.fn(async () => members.map((m) => ({ ...m }))),
    listTasks: vi.fn(async (_url: string, _id: string, kept?: Promise<unknown[]>) => {
      const known = (await kept) as { id: string; name: string }[];
      return taskMembers.map((agentId, i): WorkspaceTask => ({
        ...({} as WorkspaceTask),
        id: `t${i}`,
        agentId,
        agent: known.find((m) => m.id === agentId)?.name,
      }));
    }),
  } satisfies SessionTaskReads;
  return api;
}

async function read(cache: ReturnType<typeof createQueryCache>, api: SessionTaskReads) {
  const tasks = await readSessionTasks(cache, api, URL, 's1');
  cache.setQueryData(cacheKeys.chatTasks(URL, 's1'), tasks);
  return tasks.map((t) => t.agent);
}

describe('a chat task list read', () => {
  it('keeps the member list between polls and reads it again when it changed or is missing a name', async () => {
    const cache = createQueryCache();
    const members = [{ id: 'm1', name: 'Rex' }];
    const taskMembers = ['m1'];
    const api = fakeServer(members, taskMembers);

    expect(await read(cache, api)).toEqual(['Rex']);
    expect(await read(cache, api)).toEqual(['Rex']);
    expect(api.sessionMembers).toHaveBeenCalledTimes(1);
    expect(api.listTasks).toHaveBeenCalledTimes(2);

    // A member joins elsewhere and runs a task: that poll lacks the name, the next one has it.
    members.push({ id: 'm2', name: 'Ada' });
    taskMembers.unshift('m2');
    expect(await read(cache, api)).toEqual([undefined, 'Rex']);
    expect(await read(cache, api)).toEqual(['Ada', 'Rex']);
    expect(api.sessionMembers).toHaveBeenCalledTimes(2);

    // This client changes the members: invalidating the chat's board reads them again.
    members[0].name = 'Rex II';
    await cache.invalidateQueries({ queryKey: ['agent-board', URL, 's1'] });
    expect(await read(cache, api)).toEqual(['Ada', 'Rex II']);
    expect(api.sessionMembers).toHaveBeenCalledTimes(3);
  });

  it('reads nothing without a chat', async () => {
    const api = fakeServer([], []);
    expect(await readSessionTasks(createQueryCache(), api, URL, null)).toEqual([]);
    expect(api.listTasks).not.toHaveBeenCalled();
  });
});
