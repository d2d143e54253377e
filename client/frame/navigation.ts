// The active-tab rule, the window titles per route and the notification badge.
import {
  DEFAULT_ROUTE,
  ROUTE_PATTERNS,
  type RouteName,
  type RouteTable,
  type TabId,
} from '../core';

const ROUTES = Object.entries(ROUTE_PATTERNS) as [RouteName, string][];
const FALLBACK_TITLE = 'Zarnu · Workspace';

/**
 * The window title of a path: a screen's exact path first, then the screens with parameters by
 * the fixed part before their first parameter ("/team/" for a member), else the workspace.
 */
export function windowTitleFor(routes: RouteTable, path: string): string {
  const title = (name: RouteName) => `Zarnu · ${routes[name].title.en}`;
  for (const [name, pattern] of ROUTES) {
    if (!pattern.includes(':') && pattern === path) return title(name);
  }
  for (const [name, pattern] of ROUTES) {
    const fixed = pattern.indexOf(':');
    if (fixed >= 0 && path.startsWith(pattern.slice(0, fixed))) return title(name);
  }
  return FALLBACK_TITLE;
}

/**
 * The tab a path belongs to: that of the first screen whose first segment the path starts with
 * ("/discover/elsewhere" is Discover's), else the tab of the start screen.
 */
export function activeTabFor(routes: RouteTable, path: string): TabId {
  for (const [name, pattern] of ROUTES) {
    const head = `/${pattern.split('/')[1]}`;
    if (path.startsWith(head)) return routes[name].tab;
  }
  return routes[DEFAULT_ROUTE].tab;
}

export function badgeText(unread: number): string | null {
  if (!Number.isFinite(unread) || unread <= 0) return null;
  return unread > 99 ? '99+' : String(Math.floor(unread));
}
