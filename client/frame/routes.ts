// The route table: paths live in the address fragment ("#/chats") so the client
// works from one entry document and a route change never reloads the page.

export type RouteMatch =
  | { name: 'chats' }
  | { name: 'team' }
  | { name: 'member'; memberId: string }
  | { name: 'discover' }
  | { name: 'boss-brief' }
  | { name: 'team-growth' }
  | { name: 'me' }
  | { name: 'approvals' }
  | { name: 'session-info'; sessionId: string }
  | { name: 'unknown' };

export const DEFAULT_PATH = '/chats';

// "#/team?x=1" → "/team"; a missing or bare fragment stays "/" so the caller can
// redirect it without a history entry.
export function pathFromHash(hash: string): string {
  let path = hash.startsWith('#') ? hash.slice(1) : hash;
  const query = path.indexOf('?');
  if (query >= 0) path = path.slice(0, query);
  if (!path.startsWith('/')) path = `/${path}`;
  if (path.length > 1) path = path.replace(/\/+$/, '');
  return path || '/';
}

function decodeSegment(segment: string): string | null {
  try {
    const value = decodeURIComponent(segment);
    return value ? value : null;
  } catch {
    return null;
  }
}

export function matchRoute(path: string): RouteMatch {
  const segments = path.split('/').filter(Boolean);
  const [first, second, third] = segments;
  switch (segments.length) {
    case 0:
      return { name: 'chats' };
    case 1:
      if (
        first === 'chats' ||
        first === 'team' ||
        first === 'discover' ||
        first === 'me' ||
        first === 'approvals'
      ) {
        return { name: first };
      }
      return { name: 'unknown' };
    case 2:
      if (first === 'team') {
        const memberId = decodeSegment(second);
        return memberId ? { name: 'member', memberId } : { name: 'unknown' };
      }
      if (first === 'discover' && second === 'boss-brief') return { name: 'boss-brief' };
      if (first === 'discover' && second === 'team-growth') return { name: 'team-growth' };
      return { name: 'unknown' };
    case 3:
      if (first === 'sessions' && third === 'info') {
        const sessionId = decodeSegment(second);
        return sessionId ? { name: 'session-info', sessionId } : { name: 'unknown' };
      }
      return { name: 'unknown' };
    default:
      return { name: 'unknown' };
  }
}
