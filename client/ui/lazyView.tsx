import { lazy, type ComponentType, type LazyExoticComponent } from 'react';

/**
 * A view that loads with its own script chunk the first time it is drawn, so screens and
 * drawers that are not on the first screen stay out of the start-up download.
 *   const TeamPage = lazyView(() => import('./TeamPage'), 'TeamPage');
 * Draw it inside a <Suspense> (the frame's route outlet, drawer host and slots already provide one).
 */
export function lazyView<Name extends string, Props extends object>(
  load: () => Promise<Record<Name, ComponentType<Props>>>,
  name: Name,
): LazyExoticComponent<ComponentType<Props>> {
  return lazy(async () => ({ default: (await load())[name] }));
}
