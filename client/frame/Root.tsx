import { useCallback, useEffect, useState } from 'react';
import { QueryClientProvider, type QueryClient } from '@tanstack/react-query';
import {
  AppEvents,
  clientMode,
  hasAuthToken,
  onAppEvent,
  useAppStore,
  type Registry,
} from '../core';
import { Layout } from './Layout';
import { RegistryProvider } from './registry';
import { RouteOutlet } from './RouteOutlet';
import { RouterProvider } from './router';
import { SignInGate } from './SignInGate';
import { WebModePage } from './WebModePage';

export function Root({ queryCache, registry }: { queryCache: QueryClient; registry: Registry }) {
  // Raised on every change of the stored tokens and after each sign-in; the routed
  // workspace is keyed by it so no view state outlives an account change.
  const [generation, setGeneration] = useState(0);
  const locale = useAppStore((s) => s.locale);

  useEffect(
    () =>
      onAppEvent(AppEvents.authChanged, () => {
        queryCache.clear();
        setGeneration((g) => g + 1);
      }),
    [queryCache],
  );

  useEffect(() => {
    document.documentElement.lang = locale === 'zh' ? 'zh-CN' : 'en';
  }, [locale]);

  const onSignedIn = useCallback(() => {
    queryCache.clear();
    setGeneration((g) => g + 1);
  }, [queryCache]);

  if (clientMode() === 'web') return <WebModePage />;

  return (
    <QueryClientProvider client={queryCache}>
      <RegistryProvider registry={registry}>
        <RouterProvider>
          <SignInGate authenticated={hasAuthToken()} onSignedIn={onSignedIn}>
            <Layout key={generation}>
              <RouteOutlet />
            </Layout>
          </SignInGate>
        </RouterProvider>
      </RegistryProvider>
    </QueryClientProvider>
  );
}
