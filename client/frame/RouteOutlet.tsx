import { Suspense, type ComponentType } from 'react';
import { localText, matchRoute, useAppStore, type RouteMatch } from '../core';
import { useRegistry } from './registry';
import { useRoutePath } from './router';
import { ScreenPlaceholder } from './ScreenPlaceholder';

/** A route's parameters by name, as its screen takes them. */
function paramsOf(match: RouteMatch): Record<string, string> {
  const params: Record<string, string> = { ...match };
  delete params.name;
  return params;
}

// The screen of the current route, as its feature declared it. While a screen's chunk loads, the
// placeholder stands in (loading is quick from the embedded files; this only shows on a slow
// first load).
export function RouteOutlet() {
  const { routes } = useRegistry();
  const path = useRoutePath();
  const locale = useAppStore((s) => s.locale);
  const t = (en: string, zh: string) => localText(en, zh, locale);
  const match = matchRoute(path);

  const screen = () => {
    if (match.name === 'unknown') {
      return <ScreenPlaceholder title={t('Nothing at this address', '这个地址没有内容')} />;
    }
    // The route table pairs each route's view with that route's parameters.
    const Screen = routes[match.name].view as ComponentType<Record<string, string>>;
    return <Screen {...paramsOf(match)} />;
  };

  return (
    <Suspense fallback={<ScreenPlaceholder title={t('Loading…', '加载中…')} />}>
      {screen()}
    </Suspense>
  );
}
