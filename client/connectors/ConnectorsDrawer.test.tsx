// @vitest-environment jsdom
// The connectors drawer against faked operations: what it shows, what it sends, and how it
// reports.
import { notifyManager, QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useAppStore } from '../core';
import { ConnectorsDrawer } from './ConnectorsDrawer';
import { useConnectorsDrawerState } from './connectorsDrawerState';

const api = vi.hoisted(() => ({
  connectorProviders: vi.fn(),
  connectorConnections: vi.fn(),
  startConnectorOAuth: vi.fn(),
  testConnector: vi.fn(),
  disconnectConnector: vi.fn(),
  openExternal: vi.fn(),
}));
vi.mock('../core', async (original) => ({ ...(await original<object>()), ...api }));

const toasts = vi.hoisted(() => ({
  info: vi.fn(),
  success: vi.fn(),
  warn: vi.fn(),
  error: vi.fn(),
}));
vi.mock('../ui', async (original) => ({
  ...(await original<object>()),
  useToast: () => toasts,
}));

notifyManager.setScheduler((callback) => callback());

async function renderWithCache(ui: ReactNode) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(<QueryClientProvider client={client}>{ui}</QueryClientProvider>);
  await act(async () => {});
}

const button = (id: string) => screen.getByTestId(id) as HTMLButtonElement;

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

beforeEach(() => {
  Object.values(api).forEach((f) => f.mockReset());
  Object.values(toasts).forEach((f) => f.mockReset());
  localStorage.clear();
  useAppStore.setState({
    backendUrl: 'http://server',
    locale: 'en',
    currentProjectId: 'p1',
    currentSessionId: 'c1',
    taskAuditId: null,
  });
});

afterEach(cleanup);

describe('connectors drawer', () => {
  beforeEach(() => {
    useConnectorsDrawerState.setState({ connectorBusy: null });
    api.connectorProviders.mockResolvedValue({
      providers: [
        { id: 'gmail', label: 'Gmail', scope: '', configured: true },
        { id: 'github', label: 'GitHub', scope: '', configured: true },
        { id: 'slack', label: 'Slack', scope: '', configured: false },
      ],
    });
    api.connectorConnections.mockResolvedValue({
      connections: [{ provider: 'gmail', providerEmail: 'ada@example.test' }],
    });
  });

  it('shows each provider with its state and counts what is authorized and configured', async () => {
    await renderWithCache(<ConnectorsDrawer />);
    const cards = screen.getAllByTestId('native-connector-provider');
    expect(cards.map((c) => c.dataset.status)).toEqual(['connected', 'ready', 'unconfigured']);
    expect(screen.getByTestId('native-connectors-summary').textContent).toBe(
      'Authorized1Configured2',
    );
    expect(cards[0].textContent).toContain('ada@example.test');
    expect(button('native-connector-github-connect').disabled).toBe(false);
    expect(button('native-connector-slack-connect').disabled).toBe(true);
  });

  it('disables every button while one provider is being verified, then names who was verified', async () => {
    const check = deferred<unknown>();
    api.testConnector.mockReturnValue(check.promise);
    await renderWithCache(<ConnectorsDrawer />);
    fireEvent.click(button('native-connector-gmail-test'));
    await act(async () => {});
    expect(button('native-connector-gmail-test').textContent).toBe('Checking');
    for (const id of [
      'native-connector-gmail-test',
      'native-connector-gmail-disconnect',
      'native-connector-github-connect',
    ]) {
      expect(button(id).disabled, id).toBe(true);
    }
    await act(async () => check.resolve({ provider: 'gmail', providerUserId: 'u7' }));
    expect(toasts.success).toHaveBeenCalledWith('Authorization verified: u7');
    expect(button('native-connector-github-connect').disabled).toBe(false);
    expect(api.connectorConnections).toHaveBeenCalledTimes(2); // the drawer was refreshed
  });

  it('opens the authorization address from the current page and reports a failure', async () => {
    api.startConnectorOAuth.mockResolvedValue({
      authorizeUrl: 'https://auth.example/authorize?x=1',
    });
    await renderWithCache(<ConnectorsDrawer />);
    await act(async () => fireEvent.click(button('native-connector-github-connect')));
    expect(api.startConnectorOAuth).toHaveBeenCalledWith(
      'http://server',
      'github',
      window.location.href,
    );
    expect(api.openExternal).toHaveBeenCalledWith('https://auth.example/authorize?x=1');
    expect(toasts.info).toHaveBeenCalledWith('Authorization opened');

    api.startConnectorOAuth.mockRejectedValue(new Error('CONNECTOR_NOT_CONFIGURED'));
    await act(async () => fireEvent.click(button('native-connector-github-connect')));
    expect(toasts.error).toHaveBeenCalledWith(
      'Could not start authorization: Error: CONNECTOR_NOT_CONFIGURED',
    );
    expect(useConnectorsDrawerState.getState().connectorBusy).toBeNull();
  });

  it('offers a retry when a read failed and shows why token storage is not ready', async () => {
    api.connectorProviders.mockResolvedValue({
      providers: [{ id: 'github', label: 'GitHub', configured: true }],
      tokenCryptoReady: false,
      tokenCryptoReason: 'key file unreadable',
    });
    api.connectorConnections.mockRejectedValue(new Error('offline'));
    await renderWithCache(<ConnectorsDrawer />);
    const service = screen.getByTestId('native-connectors-service-state');
    expect(service.textContent).toContain('Secure token storage is not ready yet.');
    expect(service.textContent).toContain('key file unreadable');
    expect(screen.getByTestId('native-connector-provider').dataset.status).toBe('blocked');
    expect(button('native-connector-github-connect').disabled).toBe(true);

    api.connectorConnections.mockResolvedValue({ connections: [] });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Retry' })));
    expect(screen.queryByTestId('native-connectors-recovery')).toBeNull();
  });
});
