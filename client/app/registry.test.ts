import { describe, expect, it } from 'vitest';
import { DRAWER_KEYS, matchRoute, ROUTE_PATTERNS, type DrawerKey, type RouteName } from '../core';
import { activeTabFor, windowTitleFor } from '../frame';
import { FEATURES, registry } from './registry';

const routeNames = Object.keys(ROUTE_PATTERNS) as RouteName[];
const ownersOf = (part: 'routes' | 'drawers', key: string) =>
  FEATURES.filter((f) => Object.keys(f[part] ?? {}).includes(key)).map((f) => f.id);

describe('the registry', () => {
  it.each([
    ...routeNames.map((key) => ['route', key] as const),
    ...DRAWER_KEYS.map((key) => ['drawer', key] as const),
  ])('%s %s has exactly one owner, a title in both languages and (a route) a tab', (kind, key) => {
    expect(ownersOf(kind === 'route' ? 'routes' : 'drawers', key)).toHaveLength(1);
    const entry =
      kind === 'route' ? registry.routes[key as RouteName] : registry.drawers[key as DrawerKey];
    expect(entry.title.en.trim()).not.toBe('');
    expect(entry.title.zh.trim()).not.toBe('');
    if (kind === 'route') {
      expect(registry.tabs.map((t) => t.id)).toContain(registry.routes[key as RouteName].tab);
    }
  });

  it('has each tab once, numbered from 1 in order, leading to a screen of its own', () => {
    expect(registry.tabs.map((t) => t.position)).toEqual(registry.tabs.map((_, i) => i + 1));
    expect(new Set(registry.tabs.map((t) => t.id)).size).toBe(registry.tabs.length);
    for (const tab of registry.tabs) {
      const match = matchRoute(tab.path);
      expect(match.name).not.toBe('unknown');
      expect(activeTabFor(registry.routes, tab.path)).toBe(tab.id);
    }
  });

  it('keeps the slots in the order of the features, and settings sections by their order', () => {
    const ids = (name: keyof typeof registry.slots) => registry.slots[name].map((p) => p.id);
    expect(ids('aboveMain')).toEqual(['task-bar', 'activity-panel', 'reminders-banner']);
    expect(ids('overlays')).toEqual(['task-audit']);
    expect(registry.settings.map((s) => s.id).slice(0, 2)).toEqual(['appearance', 'backend']);
    const orders = registry.settings.map((s) => s.order);
    expect(orders).toEqual([...orders].sort((a, b) => a - b));
  });
});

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
    expect(windowTitleFor(registry.routes, path)).toBe(title);
    expect(activeTabFor(registry.routes, path)).toBe(tab);
  });
});
