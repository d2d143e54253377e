// Addresses inside the client: the route table with a typed path for every screen, the keys of
// the drawers and the ids of the primary tabs. Screens link to each other through these
// (`navigate(paths.member(id))`, `setOpenDrawer('memory')`), never by importing each other.

/**
 * Every screen's path below "/" in the address fragment. ":name" is a parameter: one path
 * segment, percent-encoded. A path matches the first pattern that fits it.
 */
export const ROUTE_PATTERNS = {
  chats: '/chats',
  team: '/team',
  member: '/team/:memberId',
  discover: '/discover',
  'boss-brief': '/discover/boss-brief',
  'team-growth': '/discover/team-growth',
  me: '/me',
  approvals: '/approvals',
  'session-info': '/sessions/:sessionId/info',
} as const;

export type RouteName = keyof typeof ROUTE_PATTERNS;

type ParamNames<Pattern extends string> = Pattern extends `${string}:${infer Name}/${infer Rest}`
  ? Name | ParamNames<Rest>
  : Pattern extends `${string}:${infer Name}`
    ? Name
    : never;

/** The parameters a route's path carries, by name. */
export type RouteParams<N extends RouteName> = {
  [P in ParamNames<(typeof ROUTE_PATTERNS)[N]>]: string;
};

/** What a path shows: a route with its parameters, or nothing known. */
export type RouteMatch =
  { [N in RouteName]: { name: N } & RouteParams<N> }[RouteName] | { name: 'unknown' };

/** The route the bare "/" stands for. */
export const DEFAULT_ROUTE = 'chats' satisfies RouteName;
export const DEFAULT_PATH = ROUTE_PATTERNS[DEFAULT_ROUTE];

const segment = (value: string) => encodeURIComponent(value);

/** The path of every screen. */
export const paths = {
  chats: () => '/chats',
  team: () => '/team',
  member: (memberId: string) => `/team/${segment(memberId)}`,
  discover: () => '/discover',
  'boss-brief': () => '/discover/boss-brief',
  'team-growth': () => '/discover/team-growth',
  me: () => '/me',
  approvals: () => '/approvals',
  'session-info': (sessionId: string) => `/sessions/${segment(sessionId)}/info`,
} satisfies Record<RouteName, (...params: string[]) => string>;

function decodeSegment(value: string): string | null {
  try {
    const decoded = decodeURIComponent(value);
    return decoded ? decoded : null;
  } catch {
    return null;
  }
}

function matchPattern(pattern: string, segments: string[]): Record<string, string> | null {
  const parts = pattern.split('/').filter(Boolean);
  if (parts.length !== segments.length) return null;
  const params: Record<string, string> = {};
  for (let i = 0; i < parts.length; i += 1) {
    if (parts[i].startsWith(':')) {
      const value = decodeSegment(segments[i]);
      if (value === null) return null;
      params[parts[i].slice(1)] = value;
    } else if (parts[i] !== segments[i]) {
      return null;
    }
  }
  return params;
}

export function matchRoute(path: string): RouteMatch {
  const segments = path.split('/').filter(Boolean);
  if (segments.length === 0) return { name: DEFAULT_ROUTE };
  for (const [name, pattern] of Object.entries(ROUTE_PATTERNS)) {
    const params = matchPattern(pattern, segments);
    if (params) return { name, ...params } as RouteMatch;
  }
  return { name: 'unknown' };
}

/**
 * The drawers that slide in over any screen, by key; `openDrawer` in the store holds at most
 * one of them.
 */
export const DRAWER_KEYS = [
  'memory',
  'artifacts',
  'settings',
  'notifications',
  'neural',
  'members',
  'templates',
  'company',
  'connectors',
  'schedules',
  'workflow',
] as const;

export type DrawerKey = (typeof DRAWER_KEYS)[number];

/** The primary tabs of the navigation. */
export type TabId = 'chats' | 'team' | 'discover' | 'me';
