// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createStore } from 'zustand/vanilla';
import { buildConfig } from './config';
import type { ActivityOutput, ActivityReply, DroppedItem, WorkspaceTask } from './records';
import { appStoreCreator, type AppStore } from './store';

function preferDark(dark: boolean) {
  window.matchMedia = vi
    .fn()
    .mockReturnValue({ matches: dark }) as unknown as typeof window.matchMedia;
}

const newStore = () => createStore<AppStore>()(appStoreCreator);

beforeEach(() => {
  localStorage.clear();
  delete window.__ZARNU__;
  document.documentElement.className = '';
  preferDark(false);
});

describe('store creation', () => {
  it('first start follows the system scheme and English; a chosen theme survives a restart', () => {
    preferDark(true);
    const first = newStore();
    expect(first.getState()).toMatchObject({ theme: 'dark', locale: 'en' });
    first.getState().setTheme('light');
    expect(localStorage.getItem('zarnu.theme')).toBe('light');
    expect(newStore().getState().theme).toBe('light');
  });

  function shellWith(backendUrl: string | null, defaultBackendUrl: string | null) {
    window.__ZARNU__ = {
      version: '0.2.1',
      backendUrl,
      defaultBackendUrl,
      invoke: async () => null,
      setTitle: async () => undefined,
      onDragDrop: () => () => undefined,
    };
  }

  it.each([
    ['nothing', null, null, null, buildConfig.apiBase],
    ['the installed local server', null, 'http://127.0.0.1:8080', null, 'http://127.0.0.1:8080'],
    [
      'a stored address',
      null,
      'http://127.0.0.1:8080',
      'http://10.0.0.5:8080',
      'http://10.0.0.5:8080',
    ],
    ['a blank stored address', null, 'http://127.0.0.1:8080', '  ', 'http://127.0.0.1:8080'],
    [
      'the shell address',
      'http://127.0.0.1:9001',
      null,
      'http://10.0.0.5:8080',
      'http://127.0.0.1:9001',
    ],
  ])('starts from %s', (_name, given, packaged, stored, expected) => {
    if (stored) localStorage.setItem('zarnu.backendUrl', stored);
    if (given || packaged) shellWith(given, packaged);
    const s = newStore().getState();
    expect(s.backendUrl).toBe(expected);
    expect(s.backend).toEqual({ online: false, url: expected });
  });

  it('keeps an address given once with --backend over the installed default', () => {
    shellWith('https://acme.zarnu.example', 'http://127.0.0.1:8080');
    newStore();
    shellWith(null, 'http://127.0.0.1:8080');
    expect(newStore().getState().backendUrl).toBe('https://acme.zarnu.example');
  });

  it('does not store the installed default, so a later default still applies', () => {
    shellWith(null, 'http://127.0.0.1:8080');
    newStore();
    expect(localStorage.getItem('zarnu.backendUrl')).toBeNull();
    shellWith(null, 'http://127.0.0.1:8181');
    expect(newStore().getState().backendUrl).toBe('http://127.0.0.1:8181');
  });

  it('does not touch the root class; setTheme does, with the palette', () => {
    localStorage.setItem('zarnu.theme', 'dark');
    const store = newStore();
    expect(document.documentElement.classList.contains('dark')).toBe(false);
    store.getState().setTheme('dark');
    expect(document.documentElement.classList.contains('dark')).toBe(true);
    expect(document.documentElement.style.getPropertyValue('--c-brand')).toBe('#21D08A');
    store.getState().setTheme('light');
    expect(document.documentElement.classList.contains('dark')).toBe(false);
    expect(document.documentElement.style.getPropertyValue('--c-brand')).toBe('#0EA56F');
  });

  it('persists the address and locale', () => {
    const store = newStore();
    store.getState().setBackendUrl('http://localhost:8080');
    store.getState().setLocale('zh');
    expect(localStorage.getItem('zarnu.backendUrl')).toBe('http://localhost:8080');
    expect(newStore().getState()).toMatchObject({
      locale: 'zh',
      backendUrl: 'http://localhost:8080',
    });
    expect(store.getState().backend.url).toBe(buildConfig.apiBase);
  });

  it('keeps the notification switch and the muted chats; a damaged list counts as none', () => {
    expect(newStore().getState()).toMatchObject({ notificationsEnabled: true, mutedChats: [] });
    const store = newStore();
    store.getState().setNotificationsEnabled(false);
    store.getState().setChatMuted('c1', true);
    store.getState().setChatMuted('c2', true);
    store.getState().setChatMuted('c1', true);
    store.getState().setChatMuted('c2', false);
    expect(newStore().getState()).toMatchObject({
      notificationsEnabled: false,
      mutedChats: ['c1'],
    });
    localStorage.setItem('zarnu.notifications.muted', '{"c1":true');
    expect(newStore().getState().mutedChats).toEqual([]);
    localStorage.setItem('zarnu.notifications.muted', '["c3", 4, ""]');
    expect(newStore().getState().mutedChats).toEqual(['c3']);
  });
});

describe('actions', () => {
  it('setCurrent replaces only the given members, null included', () => {
    const store = newStore();
    store.getState().setCurrent({ projectId: 'p', sessionId: 's', memberId: 'm' });
    store.getState().setCurrent({ sessionId: 's2' });
    expect(store.getState()).toMatchObject({
      currentProjectId: 'p',
      currentSessionId: 's2',
      currentMemberId: 'm',
    });
    store.getState().setCurrent({ memberId: null });
    expect(store.getState().currentMemberId).toBeNull();
    expect(store.getState().currentProjectId).toBe('p');
  });

  it('one drawer at a time', () => {
    const store = newStore();
    store.getState().setOpenDrawer('settings');
    store.getState().setOpenDrawer('memory');
    expect(store.getState().openDrawer).toBe('memory');
  });

  it('tray items: newest first, merge by id, remove, clear', () => {
    const store = newStore();
    const item = (id: string): DroppedItem => ({
      id,
      kind: 'file',
      name: id,
      uploadedAt: 't',
      status: 'uploading',
    });
    store.getState().addItem(item('a'));
    store.getState().addItem(item('b'));
    expect(store.getState().items.map((i) => i.id)).toEqual(['b', 'a']);
    const before = store.getState().items;
    store.getState().updateItem('zz', { status: 'failed' });
    expect(store.getState().items).toBe(before);
    store.getState().updateItem('a', { status: 'uploaded', serverId: 'srv' });
    expect(store.getState().items[1]).toMatchObject({
      id: 'a',
      status: 'uploaded',
      serverId: 'srv',
      name: 'a',
    });
    expect(store.getState().items[0]).toBe(before[0]);
    store.getState().removeItem('b');
    expect(store.getState().items.map((i) => i.id)).toEqual(['a']);
    store.getState().clearItems();
    expect(store.getState().items).toEqual([]);
  });

  it('upload progress: the same figures again change nothing, null forgets the item', () => {
    const store = newStore();
    store.getState().setUploadProgress('a', { sent: 0, total: 100 });
    const before = store.getState().uploadProgress;
    store.getState().setUploadProgress('a', { sent: 0, total: 100 });
    expect(store.getState().uploadProgress).toBe(before);
    store.getState().setUploadProgress('b', { sent: 5, total: 10 });
    store.getState().setUploadProgress('a', null);
    expect(store.getState().uploadProgress).toEqual({ b: { sent: 5, total: 10 } });
  });

  it('upsertTask replaces in place or puts a new task first', () => {
    const store = newStore();
    const task = (id: string, title: string) => ({ id, title }) as WorkspaceTask;
    store.getState().setTasks([task('1', 'a'), task('2', 'b')]);
    store.getState().upsertTask(task('2', 'B'));
    store.getState().upsertTask(task('3', 'c'));
    expect(store.getState().tasks.map((t) => `${t.id}${t.title}`)).toEqual(['3c', '1a', '2B']);
  });

  it('activity feed keeps 50 replies and 30 outputs and counts unseen entries', () => {
    const store = newStore();
    const reply = (i: number): ActivityReply => ({
      id: `r${i}`,
      text: '',
      streaming: true,
      receivedAt: 't',
    });
    const output = (i: number): ActivityOutput => ({ id: `o${i}`, title: 't', receivedAt: 't' });
    for (let i = 1; i <= 51; i++) store.getState().appendReply(reply(i));
    for (let i = 1; i <= 31; i++) store.getState().appendOutput(output(i));
    const s = store.getState();
    expect(s.replies).toHaveLength(50);
    expect(s.replies[49].id).toBe('r2');
    expect(s.outputs).toHaveLength(30);
    expect(s.outputs[29].id).toBe('o2');
    expect(s.unseenActivityCount).toBe(82);

    store.getState().setActivityOpen(true);
    expect(store.getState().unseenActivityCount).toBe(0);
    store.getState().appendReply(reply(99));
    expect(store.getState().unseenActivityCount).toBe(0);
    store.getState().setActivityOpen(false);
    expect(store.getState().unseenActivityCount).toBe(0);
    store.getState().appendOutput(output(99));
    expect(store.getState().unseenActivityCount).toBe(1);
    store.getState().markActivitySeen();
    expect(store.getState().unseenActivityCount).toBe(0);
  });

  it('patchReply appends text and keeps streaming unless told', () => {
    const store = newStore();
    store.getState().appendReply({ id: 'r', text: 'Hel', streaming: true, receivedAt: 't' });
    store.getState().patchReply('r', 'lo');
    expect(store.getState().replies[0]).toMatchObject({ text: 'Hello', streaming: true });
    store.getState().patchReply('r', '!', false);
    expect(store.getState().replies[0]).toMatchObject({ text: 'Hello!', streaming: false });
  });
});
