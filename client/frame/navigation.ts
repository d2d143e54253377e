// The four primary tabs, the active-tab rule and the window titles per route.

export type TabId = 'chats' | 'team' | 'discover' | 'me';

export interface NavTab {
  id: TabId;
  icon: string;
  en: string;
  zh: string;
  path: string;
}

// Order matters: a tab's position is its Ctrl/Cmd digit.
export const NAV_TABS: readonly NavTab[] = [
  { id: 'chats', icon: '\u{1F4AC}', en: 'Chats', zh: '聊天', path: '/chats' },
  { id: 'team', icon: '\u{1F465}', en: 'Team', zh: '小队', path: '/team' },
  { id: 'discover', icon: '\u2726', en: 'Discover', zh: '发现', path: '/discover' },
  { id: 'me', icon: '\u25D0', en: 'Me', zh: '我的', path: '/me' },
];

export function activeTabFor(path: string): TabId {
  if (path.startsWith('/sessions')) return 'chats';
  if (path.startsWith('/team')) return 'team';
  if (path.startsWith('/discover')) return 'discover';
  if (path.startsWith('/me')) return 'me';
  return 'chats';
}

const EXACT_TITLES: Record<string, string> = {
  '/chats': 'Zarnu · Chats',
  '/team': 'Zarnu · Team',
  '/discover': 'Zarnu · Discover',
  '/discover/boss-brief': 'Zarnu · Boss Brief',
  '/discover/team-growth': 'Zarnu · Team Growth',
  '/me': 'Zarnu · Me',
  '/approvals': 'Zarnu · Approvals',
};

export function windowTitleFor(path: string): string {
  const exact = EXACT_TITLES[path];
  if (exact) return exact;
  if (path.startsWith('/team/')) return 'Zarnu · Member';
  if (path.startsWith('/sessions/')) return 'Zarnu · Chat Info';
  return 'Zarnu · Workspace';
}

export function badgeText(unread: number): string | null {
  if (!Number.isFinite(unread) || unread <= 0) return null;
  return unread > 99 ? '99+' : String(Math.floor(unread));
}

// Pages shown on narrow windows while a pressed tab is still loading.
export const PENDING_TAB_PAGES: Partial<
  Record<TabId, { pageId: string; subId: string; en: string; zh: string }>
> = {
  team: {
    pageId: 'native-team-tab-root',
    subId: 'native-team-summary',
    en: 'AI Team',
    zh: 'AI 小队',
  },
  discover: {
    pageId: 'native-discover-tab-root',
    subId: 'discover-open-memory',
    en: 'Discover',
    zh: '发现',
  },
  me: { pageId: 'native-me-tab-root', subId: 'native-me-profile-summary', en: 'Me', zh: '我的' },
};
