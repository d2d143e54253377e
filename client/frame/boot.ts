import type { QueryClient } from '@tanstack/react-query';
import { applyTheme, createQueryCache, tellShellLocale, useAppStore, type Locale } from '../core';
import { trackMotion } from '../ui';

// Start-up work that must happen before any view is drawn: platform classes and
// the visible-viewport size on the root element.

export function legacyAndroid(userAgent: string): boolean {
  // Android web views carry "Version/4.0" next to the real engine version, so Chrome wins.
  const match = /Chrome\/(\d+)/.exec(userAgent) ?? /Version\/(\d+)/.exec(userAgent);
  return !match || Number(match[1]) < 61;
}

export function platformClasses(userAgent: string): string[] {
  const classes: string[] = [];
  if (/android/i.test(userAgent)) {
    classes.push('zarnu-android-native');
    if (legacyAndroid(userAgent)) classes.push('zarnu-legacy-android');
  }
  if (/iPhone|iPad|iPod/.test(userAgent)) classes.push('zarnu-ios-native');
  return classes;
}

export function markPlatform(root: HTMLElement, userAgent: string): void {
  for (const name of platformClasses(userAgent)) root.classList.add(name);
}

export function trackVisualViewport(root: HTMLElement, win: Window = window): () => void {
  const update = () => {
    const width = Math.floor(win.visualViewport?.width ?? win.innerWidth);
    const height = Math.floor(win.visualViewport?.height ?? win.innerHeight);
    if (width > 0) root.style.setProperty('--zarnu-visual-viewport-width', `${width}px`);
    if (height > 0) root.style.setProperty('--zarnu-visual-viewport-height', `${height}px`);
  };
  update();
  const viewport = win.visualViewport;
  win.addEventListener('resize', update);
  win.addEventListener('orientationchange', update);
  viewport?.addEventListener('resize', update);
  viewport?.addEventListener('scroll', update);
  return () => {
    win.removeEventListener('resize', update);
    win.removeEventListener('orientationchange', update);
    viewport?.removeEventListener('resize', update);
    viewport?.removeEventListener('scroll', update);
  };
}

/**
 * The desktop shell learns the user's language at start and on every change: it picks the
 * spelling dictionaries of the composer and words its own notes by it.
 */
export function followLocaleInShell(
  tell: (locale: Locale) => Promise<unknown> = tellShellLocale,
): () => void {
  void tell(useAppStore.getState().locale);
  return useAppStore.subscribe((state, previous) => {
    if (state.locale !== previous.locale) void tell(state.locale);
  });
}

/**
 * Steps before the first view: platform classes and viewport size, whether repeating motion may
 * run, the store (created when the core module loads), the theme on the root element, the
 * language told to the shell, and the query cache.
 */
export function bootClient(): { queryCache: QueryClient } {
  const root = document.documentElement;
  markPlatform(root, navigator.userAgent);
  trackVisualViewport(root);
  trackMotion(root);
  applyTheme(useAppStore.getState().theme, root);
  followLocaleInShell();
  return { queryCache: createQueryCache() };
}
