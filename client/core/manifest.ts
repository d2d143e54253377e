// What a feature tells the application about itself (its `feature.ts`): its screens, drawers,
// tab, the pieces it draws in the frame's slots and the settings sections it adds. The
// composition root merges the manifests; the frame draws what they say.
import type { ComponentType, LazyExoticComponent } from 'react';
import type { QueryClient } from '@tanstack/react-query';
import type { DrawerKey, RouteName, RouteParams, TabId } from './addresses';

/** An English and Chinese pair, chosen by the locale when drawn. */
export interface TextPair {
  en: string;
  zh: string;
}

/** A view drawn as it is, or loaded with its own script chunk when first drawn (`lazyView`). */
export type View<Props extends object = object> =
  ComponentType<Props> | LazyExoticComponent<ComponentType<Props>>;

export interface RouteEntry<N extends RouteName> {
  view: View<RouteParams<N>>;
  /** The screen's name; the window title is "Zarnu · {English name}" in both locales. */
  title: TextPair;
  /** The tab the navigation shows as active on this screen. */
  tab: TabId;
}

export interface DrawerEntry {
  title: TextPair;
  /** Width in px; the panel never grows past the window. */
  width: number;
  body: View;
  /** The line under the title: a fixed pair, or a view (loaded with the body's chunk). */
  subtitle?: TextPair | View;
}

/** Where a tab warm-up reads from: the values current when it was scheduled. */
export interface WarmUpContext {
  backendUrl: string;
  projectId: string | null;
  sessionId: string | null;
}

export interface TabEntry {
  /** 1-based place in the navigation; also the Ctrl/Cmd digit. */
  position: number;
  icon: string;
  label: TextPair;
  path: string;
  /** Shown on narrow windows between pressing the tab and its screen being ready. */
  pendingPage?: { pageId: string; subId: string; subline: TextPair };
  /** Warm the tab up this long after the layout appears or the context changes. */
  backgroundWarmUpMs?: number;
  /** Prefetches what the tab's screen reads first; failures are ignored by the caller. */
  warmUp(cache: QueryClient, ctx: WarmUpContext): Promise<void>;
  /** The tab carries the unread notifications badge. */
  notificationBadge?: boolean;
}

/** A piece a feature draws in one of the frame's slots, in the order given. */
export interface SlotPiece {
  id: string;
  view: View;
}

export interface FrameSlots {
  /** In the title bar, between the backend status and the theme toggle. */
  titleBar?: readonly SlotPiece[];
  /** The strip between the title bar and the main region. */
  aboveMain?: readonly SlotPiece[];
  /** Above everything, after the drawers. */
  overlays?: readonly SlotPiece[];
  /** Mounted while signed in, drawing nothing: readers, timers, alerts. */
  background?: readonly SlotPiece[];
}

export type SlotName = keyof FrameSlots;

/** A section of the settings drawer. */
export interface SettingsSectionEntry {
  id: string;
  /** Sections stand in ascending order; the frame's own are 100 (appearance) and 200 (backend). */
  order: number;
  caption: TextPair;
  view: View;
}

/**
 * A feature's manifest, with the names of the routes, drawers and tabs it declares; with no
 * names given, any feature's manifest.
 */
export interface FeatureManifest<
  R extends RouteName = never,
  D extends DrawerKey = never,
  T extends TabId = never,
> {
  /** Who owns the pieces below; named in the registry's checks. */
  id: string;
  routes?: { [N in R]: RouteEntry<N> };
  drawers?: { [K in D]: DrawerEntry };
  tabs?: { [K in T]: TabEntry };
  slots?: FrameSlots;
  settings?: readonly SettingsSectionEntry[];
}

/**
 * Declares a feature's manifest, keeping the names of its routes, drawers and tabs in its type
 * so that the composition root can tell at compile time which are missing.
 */
export function defineFeature<
  R extends RouteName = never,
  D extends DrawerKey = never,
  T extends TabId = never,
>(manifest: FeatureManifest<R, D, T>): FeatureManifest<R, D, T> {
  return manifest;
}

export type RouteTable = { [N in RouteName]: RouteEntry<N> };
export type DrawerTable = { [K in DrawerKey]: DrawerEntry };

export interface NavigationTab extends TabEntry {
  id: TabId;
}

/** Every feature's manifest merged: what the frame draws. */
export interface Registry {
  routes: RouteTable;
  drawers: DrawerTable;
  /** In navigation order. */
  tabs: readonly NavigationTab[];
  slots: { [S in SlotName]-?: readonly SlotPiece[] };
  /** In drawing order. */
  settings: readonly SettingsSectionEntry[];
}

/** The prefetch of one warm-up read: into the cache unless fresh, for `staleSeconds`. */
export function prefetchRead(
  cache: QueryClient,
  queryKey: readonly unknown[],
  read: () => Promise<unknown>,
  staleSeconds: number,
): Promise<void> {
  return cache.prefetchQuery({ queryKey, queryFn: read, staleTime: staleSeconds * 1000 });
}
