import { describe, expect, it } from 'vitest';
import { activeTabFor, badgeText, windowTitleFor } from './navigation';
import { matchRoute, pathFromHash } from './routes';
import { shortcutFor } from './shortcuts';

describe('window titles and the active tab follow the route', () => {
  it.each([
    ['/chats', 'Zarnu · Chats', 'chats'],
    ['/', 'Zarnu · Workspace', 'chats'],
    ['/team', 'Zarnu · Team', 'team'],
    ['/team/m_42', 'Zarnu · Member', 'team'],
    ['/discover', 'Zarnu · Discover', 'discover'],
    ['/discover/boss-brief', 'Zarnu · Boss Brief', 'discover'],
    ['/discover/team-growth', 'Zarnu · Team Growth', 'discover'],
    ['/discover/elsewhere', 'Zarnu · Workspace', 'discover'],
    ['/me', 'Zarnu · Me', 'me'],
    ['/approvals', 'Zarnu · Approvals', 'chats'],
    ['/sessions/s1/info', 'Zarnu · Chat Info', 'chats'],
    ['/sessions', 'Zarnu · Workspace', 'chats'],
    ['/nowhere', 'Zarnu · Workspace', 'chats'],
  ])('%s → %s on tab %s', (path, title, tab) => {
    expect(windowTitleFor(path)).toBe(title);
    expect(activeTabFor(path)).toBe(tab);
  });
});

describe('notification badge text', () => {
  it.each([
    [0, null],
    [-3, null],
    [Number.NaN, null],
    [1, '1'],
    [99, '99'],
    [100, '99+'],
    [150, '99+'],
  ])('%d unread → %s', (count, text) => {
    expect(badgeText(count)).toBe(text);
  });
});

describe('routes in the address fragment', () => {
  it.each([
    ['', '/'],
    ['#', '/'],
    ['#/', '/'],
    ['#/chats', '/chats'],
    ['#chats', '/chats'],
    ['#/team/', '/team'],
    ['#/team?tab=1', '/team'],
    ['#/sessions/a%2Fb/info', '/sessions/a%2Fb/info'],
  ])('hash %j is path %s', (hash, path) => {
    expect(pathFromHash(hash)).toBe(path);
  });

  it.each([
    ['/chats', { name: 'chats' }],
    ['/team', { name: 'team' }],
    ['/team/m%201', { name: 'member', memberId: 'm 1' }],
    ['/discover/boss-brief', { name: 'boss-brief' }],
    ['/discover/team-growth', { name: 'team-growth' }],
    ['/me', { name: 'me' }],
    ['/approvals', { name: 'approvals' }],
    ['/sessions/a%2Fb/info', { name: 'session-info', sessionId: 'a/b' }],
    ['/sessions/x', { name: 'unknown' }],
    ['/team/%E0%A4%A', { name: 'unknown' }],
    ['/me/extra', { name: 'unknown' }],
  ])('%s matches %j', (path, match) => {
    expect(matchRoute(path)).toEqual(match);
  });
});

describe('keyboard shortcuts', () => {
  const key = (
    k: string,
    mods: Partial<{
      ctrlKey: boolean;
      metaKey: boolean;
      altKey: boolean;
      isComposing: boolean;
    }> = {},
  ) => shortcutFor({ key: k, ctrlKey: false, metaKey: false, altKey: false, ...mods });

  it.each([
    ['1', { ctrlKey: true }, { kind: 'tab', position: 1 }],
    ['4', { metaKey: true }, { kind: 'tab', position: 4 }],
    ['5', { ctrlKey: true }, null],
    ['k', { ctrlKey: true }, { kind: 'search' }],
    ['K', { metaKey: true }, { kind: 'search' }],
    ['l', { ctrlKey: true }, { kind: 'composer' }],
    ['N', { ctrlKey: true }, { kind: 'composer' }],
    ['1', { ctrlKey: true, altKey: true }, null],
    ['k', {}, null],
    ['Escape', {}, { kind: 'escape' }],
    ['Escape', { ctrlKey: true, altKey: true }, { kind: 'escape' }],
    ['Escape', { isComposing: true }, null],
    ['k', { ctrlKey: true, isComposing: true }, null],
  ] as const)('%s with %j → %j', (k, mods, action) => {
    expect(key(k, mods)).toEqual(action);
  });
});
