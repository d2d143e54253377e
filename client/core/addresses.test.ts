import { describe, expect, it } from 'vitest';
import { matchRoute, paths, ROUTE_PATTERNS, type RouteName } from './addresses';
import { pathFromHash } from './navigate';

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

  // Every screen's path leads back to that screen with the same parameters, whatever they hold.
  const built: { [N in RouteName]: [string, Record<string, string>] } = {
    chats: [paths.chats(), {}],
    team: [paths.team(), {}],
    member: [paths.member('m 1/é?#'), { memberId: 'm 1/é?#' }],
    discover: [paths.discover(), {}],
    'boss-brief': [paths['boss-brief'](), {}],
    'team-growth': [paths['team-growth'](), {}],
    me: [paths.me(), {}],
    approvals: [paths.approvals(), {}],
    'session-info': [paths['session-info']('a/b'), { sessionId: 'a/b' }],
  };
  it.each(Object.keys(ROUTE_PATTERNS) as RouteName[])('the path of %s matches it', (name) => {
    const [path, params] = built[name];
    expect(matchRoute(pathFromHash(`#${path}`))).toEqual({ name, ...params });
  });
});
