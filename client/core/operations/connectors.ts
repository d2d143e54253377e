// Connected tools: providers, the user's connections, OAuth start, test and removal.
import { apiRequest, pathSegment } from '../transport';

export function connectorProviders(address: string): Promise<unknown> {
  return apiRequest(address, '/connectors/providers');
}

export function connectorConnections(address: string): Promise<unknown> {
  return apiRequest(address, '/connectors/my-connections');
}

export function startConnectorOAuth(
  address: string,
  providerId: string,
  returnUrl: string,
): Promise<unknown> {
  return apiRequest(address, '/connectors/oauth/start', {
    method: 'POST',
    json: { provider: providerId, returnUrl },
  });
}

export function testConnector(address: string, providerId: string): Promise<unknown> {
  return apiRequest(address, `/connectors/${pathSegment(providerId)}/test`, {
    method: 'POST',
    json: {},
  });
}

export function disconnectConnector(address: string, providerId: string): Promise<unknown> {
  return apiRequest(address, `/connectors/${pathSegment(providerId)}`, { method: 'DELETE' });
}
