import { createContext, useContext, type ReactNode } from 'react';
import type { Registry } from '../core';

// What the features declared, merged by the composition root and handed to the frame at the
// root; the frame's views read it here.
const RegistryContext = createContext<Registry | null>(null);

export function RegistryProvider({
  registry,
  children,
}: {
  registry: Registry;
  children: ReactNode;
}) {
  return <RegistryContext.Provider value={registry}>{children}</RegistryContext.Provider>;
}

export function useRegistry(): Registry {
  const registry = useContext(RegistryContext);
  if (!registry) throw new Error('REGISTRY_MISSING');
  return registry;
}
