// The composition root: the one place that lists the features. Each feature's feature.ts says
// what it adds (routes, drawers, tab, pieces in the frame's slots, settings sections); they are
// merged here into what the frame draws. A feature missing from the list leaves its routes,
// drawers or tab undeclared, which the checks below turn into a type error.
import { aiModelFeature } from '../ai-model/feature';
import { approvalsFeature } from '../approvals/feature';
import { chatInfoFeature } from '../chat-info/feature';
import { chatsFeature } from '../chats/feature';
import { connectorsFeature } from '../connectors/feature';
import type {
  DrawerKey,
  DrawerTable,
  FeatureManifest,
  NavigationTab,
  Registry,
  RouteName,
  RouteTable,
  SlotName,
  SlotPiece,
  TabEntry,
  TabId,
} from '../core';
import { discoverFeature } from '../discover/feature';
import { framePieces } from '../frame';
import { goalsFeature } from '../goals/feature';
import { meFeature } from '../me/feature';
import { memoryOutputsFeature } from '../memory-outputs/feature';
import { notificationsFeature } from '../notifications/feature';
import { schedulesFeature } from '../schedules/feature';
import { teamFeature } from '../team/feature';

/** In this order their pieces stand in each slot and their drawers in the page. */
export const FEATURES = [
  framePieces,
  chatsFeature,
  chatInfoFeature,
  teamFeature,
  discoverFeature,
  meFeature,
  approvalsFeature,
  memoryOutputsFeature,
  connectorsFeature,
  schedulesFeature,
  goalsFeature,
  notificationsFeature,
  aiModelFeature,
] as const;

// Compile-time checks: every route has a view, every drawer a body, every tab an entry.
type Declared<M> = M extends FeatureManifest<infer R, infer D, infer T> ? R | D | T : never;
type Missing<All> = Exclude<All, Declared<(typeof FEATURES)[number]>>;
type Check<All> = [Missing<All>] extends [never] ? true : { undeclared: Missing<All> };
const everyRouteHasAView: Check<RouteName> = true;
const everyDrawerHasABody: Check<DrawerKey> = true;
const everyTabHasAnEntry: Check<TabId> = true;
void [everyRouteHasAView, everyDrawerHasABody, everyTabHasAnEntry];

/** Merges manifests into what the frame draws; a later declaration of a key replaces an earlier one. */
export function mergeFeatures(features: readonly FeatureManifest[]): Registry {
  const routes: Partial<RouteTable> = {};
  const drawers: Partial<DrawerTable> = {};
  const tabs: NavigationTab[] = [];
  for (const feature of features) {
    Object.assign(routes, feature.routes);
    Object.assign(drawers, feature.drawers);
    const declared = (feature.tabs ?? {}) as Partial<Record<TabId, TabEntry>>;
    for (const [id, tab] of Object.entries(declared) as [TabId, TabEntry][]) {
      tabs.push({ ...tab, id });
    }
  }
  const slot = (name: SlotName): SlotPiece[] => features.flatMap((f) => f.slots?.[name] ?? []);
  return {
    // Complete: the checks above fail the build otherwise.
    routes: routes as RouteTable,
    drawers: drawers as DrawerTable,
    tabs: tabs.sort((a, b) => a.position - b.position),
    slots: {
      titleBar: slot('titleBar'),
      aboveMain: slot('aboveMain'),
      overlays: slot('overlays'),
      background: slot('background'),
    },
    settings: features.flatMap((f) => f.settings ?? []).sort((a, b) => a.order - b.order),
  };
}

export const registry: Registry = mergeFeatures(FEATURES);
