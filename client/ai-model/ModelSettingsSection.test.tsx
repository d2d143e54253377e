// @vitest-environment jsdom
// The AI model section against a recorded server: what it shows in each state, what it sends,
// and that a typed key is kept nowhere once sent.
import { notifyManager, QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useAppStore } from '../core';
import { installRecordedFetch, type RecordedFetch } from '../core/testing/recordedFetch';
import { ModelSettingsSection } from './ModelSettingsSection';

const toasts = vi.hoisted(() => ({
  info: vi.fn(),
  success: vi.fn(),
  warn: vi.fn(),
  error: vi.fn(),
}));
vi.mock('../ui', async (original) => ({ ...(await original<object>()), useToast: () => toasts }));

notifyManager.setScheduler((callback) => callback());

const simulated = {
  mode: 'simulated',
  baseUrl: null,
  model: null,
  keySet: false,
  keySource: null,
  contextTokens: 8192,
  warning: null,
  status: null,
};
const remote = {
  ...simulated,
  mode: 'model',
  baseUrl: 'http://10.0.0.5:11434/v1',
  model: 'llama3.2',
  keySet: true,
  keySource: 'settings',
  warning: { code: 'PLAIN_HTTP_REMOTE', message: 'unencrypted' },
  status: {
    ok: false,
    baseUrl: 'http://10.0.0.5:11434/v1',
    error: { code: 'CONNECTION_REFUSED', message: 'refused' },
  },
};
const ok = (data: unknown) => ({ body: { success: true, data } });

let net: RecordedFetch;
let cache: QueryClient;

async function renderSection() {
  cache = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(
    <QueryClientProvider client={cache}>
      <ModelSettingsSection />
    </QueryClientProvider>,
  );
  await act(async () => {});
}

const byId = <E extends HTMLElement = HTMLElement>(id: string) => screen.getByTestId(id) as E;
const type = (id: string, value: string) => fireEvent.change(byId(id), { target: { value } });
const press = (id: string) => act(async () => fireEvent.click(byId(id)));
const sent = (method: string) =>
  net.calls.filter((c) => c.method === method && c.pathname.startsWith('/workspace/model'));

beforeEach(() => {
  localStorage.clear();
  Object.values(toasts).forEach((f) => f.mockReset());
  useAppStore.setState({ backendUrl: 'http://server', locale: 'en' });
  net = installRecordedFetch();
  net.on('GET', '/workspace/model/models', ok({ items: [{ id: 'llama3.2' }, { id: 'qwen3' }] }));
});
afterEach(() => {
  cleanup();
  net.restore();
});

describe('AI model section', () => {
  it('says so calmly when the server has no model settings, and offers a retry when the read failed', async () => {
    net.on('GET', '/workspace/model', {
      status: 404,
      body: { success: false, error: 'NOT_FOUND' },
    });
    await renderSection();
    expect(byId('model-settings-unsupported').textContent).toContain(
      'This server does not offer AI model settings',
    );
    cleanup();

    net.on('GET', '/workspace/model', new TypeError('Failed to fetch'));
    await renderSection();
    expect(byId('model-settings-load-error').textContent).toContain('Could not read');
    net.on('GET', '/workspace/model', ok(simulated));
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Try again' })));
    expect(byId('model-settings').dataset.mode).toBe('simulated');
  });

  it('connects a first model server and forgets the typed key once it is saved', async () => {
    net.on('GET', '/workspace/model', ok(simulated));
    net.on('PUT', '/workspace/model', (req) =>
      ok({
        ...simulated,
        mode: 'model',
        baseUrl: (req.json as { baseUrl: string }).baseUrl,
        keySet: true,
        keySource: 'settings',
      }),
    );
    await renderSection();
    expect(screen.queryByTestId('model-settings-base-url')).toBeNull();
    expect(byId<HTMLButtonElement>('model-settings-save').disabled).toBe(true);

    fireEvent.click(screen.getByRole('radio', { name: 'Model server' }));
    // Without a stored key the field is open, empty and never filled in by the browser.
    const key = byId<HTMLInputElement>('model-settings-api-key');
    expect([key.type, key.autocomplete, key.value]).toEqual(['password', 'off', '']);

    type('model-settings-base-url', 'ftp://models/v1');
    await press('model-settings-save');
    expect(byId('model-settings-error').textContent).toBe(
      'The address must start with http:// or https://.',
    );
    expect(sent('PUT')).toEqual([]);

    type('model-settings-base-url', 'http://127.0.0.1:11434/v1');
    type('model-settings-api-key', 'sk-secret-1');
    await press('model-settings-save');
    expect(sent('PUT').map((c) => c.json)).toEqual([
      {
        baseUrl: 'http://127.0.0.1:11434/v1',
        model: '',
        apiKey: 'sk-secret-1',
        contextTokens: 8192,
      },
    ]);
    expect(toasts.success).toHaveBeenCalledWith('Saved. The next task uses the model server.');
    expect(byId('model-settings-key-state').textContent).toBe('A key is set.');
    expect(screen.queryByTestId('model-settings-api-key')).toBeNull();
    expect(screen.queryByTestId('model-settings-warning')).toBeNull();
    // The key went to the server and stayed nowhere here.
    const kept = JSON.stringify([
      cache
        .getQueryCache()
        .getAll()
        .map((q) => q.state.data),
      { ...localStorage },
    ]);
    expect(kept).not.toContain('sk-secret-1');
    expect(JSON.stringify(useAppStore.getState())).not.toContain('sk-secret-1');
  });

  it('shows a stored key only as set, warns about plain http, and replaces or clears the key', async () => {
    net.on('GET', '/workspace/model', ok(remote));
    await renderSection();
    expect(byId('model-settings').dataset.mode).toBe('model');
    expect(byId('model-settings-key-state').textContent).toBe('A key is set.');
    expect(screen.queryByTestId('model-settings-api-key')).toBeNull();
    expect(byId('model-settings-warning').textContent).toContain('travel unencrypted');
    // The last check of this address is shown until a new one is made.
    expect(byId('model-settings-test-result').textContent).toContain('Connection refused');
    const options = byId('model-settings-models').querySelectorAll('option');
    expect([...options].map((o) => o.value)).toEqual(['llama3.2', 'qwen3']);

    await press('model-settings-key-replace');
    expect(document.activeElement).toBe(byId('model-settings-api-key'));
    expect(byId<HTMLInputElement>('model-settings-api-key').value).toBe('');
    await press('model-settings-key-keep');
    expect(document.activeElement).toBe(byId('model-settings-key-replace'));

    await press('model-settings-key-clear');
    expect(byId('model-settings-key-state').textContent).toBe('The key is removed when you save.');
    type('model-settings-base-url', 'https://models.example.org/v1');
    expect(screen.queryByTestId('model-settings-warning')).toBeNull();
    await press('model-settings-save');
    expect(sent('PUT').map((c) => c.json)).toEqual([
      {
        baseUrl: 'https://models.example.org/v1',
        model: 'llama3.2',
        apiKey: '',
        contextTokens: 8192,
      },
    ]);
  });

  it('tests what the form says, reports each outcome in plain words, and drops a result the form moved past', async () => {
    net.on('GET', '/workspace/model', ok({ ...remote, warning: null, status: null }));
    net.on('POST', '/workspace/model/test', (req) =>
      (req.json as { apiKey?: string }).apiKey === 'wrong'
        ? ok({
            ok: false,
            baseUrl: remote.baseUrl,
            error: { code: 'KEY_REFUSED', message: 'x', httpStatus: 401 },
          })
        : ok({ ok: true, baseUrl: remote.baseUrl, latencyMs: 7, models: ['llama3.2', 'phi4'] }),
    );
    await renderSection();
    const result = byId('model-settings-test-result');
    expect(result.getAttribute('aria-live')).toBe('polite');

    await press('model-settings-test');
    expect(sent('POST').at(-1)?.json).toEqual({ baseUrl: remote.baseUrl, model: 'llama3.2' });
    expect(result.dataset.ok).toBe('true');
    expect(result.textContent).toBe('It works: answered in 7 ms, 2 models offered.');
    expect(
      [...byId('model-settings-models').querySelectorAll('option')].map((o) => o.value),
    ).toEqual(['llama3.2', 'phi4', 'qwen3']);

    await press('model-settings-key-replace');
    expect(result.textContent).toBe('');
    type('model-settings-api-key', 'wrong');
    await press('model-settings-test');
    expect(sent('POST').at(-1)?.json).toEqual({
      baseUrl: remote.baseUrl,
      model: 'llama3.2',
      apiKey: 'wrong',
    });
    expect(result.dataset.code).toBe('KEY_REFUSED');
    expect(result.textContent).toBe(
      'Key refused: the model server did not accept the API key (401).',
    );

    useAppStore.setState({ locale: 'zh' });
    await act(async () => {});
    expect(result.textContent).toBe('密钥被拒绝：模型服务不接受该 API 密钥（401）。');
  });

  it("shows the server's refusal of a save and hands the team back to the simulated team", async () => {
    net.on('GET', '/workspace/model', ok({ ...remote, warning: null }));
    net.on('PUT', '/workspace/model', {
      status: 400,
      body: { success: false, error: 'INVALID_MODEL', message: 'model must be …' },
    });
    net.on('DELETE', '/workspace/model', ok({ ...remote, mode: 'simulated', keySet: false }));
    await renderSection();
    type('model-settings-model', 'two words');
    await press('model-settings-save');
    expect(byId('model-settings-error').textContent).toBe(
      'The model name must have no spaces and at most 256 characters.',
    );

    fireEvent.click(screen.getByRole('radio', { name: 'Simulated team' }));
    expect(screen.queryByTestId('model-settings-test')).toBeNull();
    await press('model-settings-save');
    expect(sent('DELETE')).toHaveLength(1);
    expect(toasts.success).toHaveBeenCalledWith('Back to the simulated team.');
    expect(byId('model-settings').dataset.mode).toBe('simulated');
  });
});
