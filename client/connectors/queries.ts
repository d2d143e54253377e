// Reads of the connectors drawer.
import { useQuery } from '@tanstack/react-query';
import { cacheKeys, connectorConnections, connectorProviders } from '../core';

export function useConnectorProviders(url: string) {
  return useQuery({
    queryKey: cacheKeys.connectorProviders(url),
    queryFn: () => connectorProviders(url),
  });
}

export function useConnectorConnections(url: string) {
  return useQuery({
    queryKey: cacheKeys.connectorConnections(url),
    queryFn: () => connectorConnections(url),
  });
}
