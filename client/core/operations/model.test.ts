// @vitest-environment jsdom
// Reading the model settings and checks as zarnu-server sends them, and telling a server without
// them (the hosted API) from one that failed.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { installRecordedFetch, type RecordedFetch } from '../testing/recordedFetch';
import { modelSettings, normalizeModelSettings } from './model';
import { normalizeConnectionTest, offeredModels } from './modelChanges';

const S = 'https://ws.example.org';
let net: RecordedFetch;

beforeEach(() => {
  localStorage.clear();
  net = installRecordedFetch();
});
afterEach(() => net.restore());

describe('model settings', () => {
  it('reads a model server with a stored key, a warning and a failed last check', () => {
    expect(
      normalizeModelSettings({
        mode: 'model',
        baseUrl: 'http://10.0.0.5:11434/v1',
        model: null,
        keySet: true,
        keySource: 'settings',
        contextTokens: 8192,
        source: 'settings',
        warning: { code: 'PLAIN_HTTP_REMOTE', message: 'unencrypted' },
        status: {
          ok: false,
          checkedAt: '2026-01-01T00:00:00Z',
          baseUrl: 'http://10.0.0.5:11434/v1',
          error: { code: 'KEY_REFUSED', message: 'refused (401)', httpStatus: 401 },
        },
      }),
    ).toEqual({
      mode: 'model',
      baseUrl: 'http://10.0.0.5:11434/v1',
      model: '',
      keySet: true,
      keySource: 'settings',
      contextTokens: 8192,
      warning: { code: 'PLAIN_HTTP_REMOTE', message: 'unencrypted' },
      lastCheck: {
        ok: false,
        baseUrl: 'http://10.0.0.5:11434/v1',
        error: { code: 'KEY_REFUSED', message: 'refused (401)', httpStatus: 401 },
      },
    });
  });

  it('reads the simulated team as the server first answers', () => {
    expect(
      normalizeModelSettings({
        mode: 'simulated',
        baseUrl: null,
        model: null,
        keySet: false,
        keySource: null,
        contextTokens: 8192,
        warning: null,
        status: null,
      }),
    ).toEqual({
      mode: 'simulated',
      baseUrl: '',
      model: '',
      keySet: false,
      keySource: null,
      contextTokens: 8192,
      warning: null,
      lastCheck: null,
    });
  });

  it.each([
    ['nothing', null],
    ['a page that is not JSON', 'not json'],
    ['an object without a mode', { baseUrl: 'http://h/v1' }],
    ['an unknown mode', { mode: 'remote' }],
  ])('takes %s for no model settings', (_name, answer) => {
    expect(normalizeModelSettings(answer)).toBeNull();
  });

  it.each([
    [404, { success: false, error: 'NOT_FOUND', message: 'no route' }],
    [405, null],
    [501, null],
  ])('answers null when the server has no such route (%i)', async (status, body) => {
    net.on('GET', '/workspace/model', { status, body });
    await expect(modelSettings(S)).resolves.toBeNull();
  });

  it('lets other failures through, so the view can offer to try again', async () => {
    net.on('GET', '/workspace/model', { status: 503, body: { error: 'BUSY', message: 'busy' } });
    await expect(modelSettings(S)).rejects.toMatchObject({ status: 503, code: 'BUSY' });
    net.on('GET', '/workspace/model', new TypeError('Failed to fetch'));
    await expect(modelSettings(S)).rejects.toThrow('Failed to fetch');
  });
});

describe('connection checks', () => {
  it.each([
    [
      'a working server',
      { ok: true, latencyMs: 4.4, models: ['a', ' ', 'b'], model: 'a', baseUrl: 'http://h/v1' },
      { ok: true, baseUrl: 'http://h/v1', latencyMs: 4, modelCount: 2, models: ['a', 'b'] },
    ],
    [
      'a refused key',
      {
        ok: false,
        baseUrl: 'http://h/v1',
        error: { code: 'KEY_REFUSED', message: 'refused', httpStatus: 401 },
      },
      {
        ok: false,
        baseUrl: 'http://h/v1',
        models: [],
        error: { code: 'KEY_REFUSED', message: 'refused', httpStatus: 401 },
      },
    ],
    [
      'a model the server does not offer, with the list it does',
      {
        ok: false,
        baseUrl: 'http://h/v1',
        latencyMs: 3,
        models: ['x'],
        error: { code: 'MODEL_NOT_OFFERED', message: 'not offered' },
      },
      {
        ok: false,
        baseUrl: 'http://h/v1',
        latencyMs: 3,
        modelCount: 1,
        models: ['x'],
        error: { code: 'MODEL_NOT_OFFERED', message: 'not offered' },
      },
    ],
    [
      'a failure without a reason',
      { ok: false },
      { ok: false, baseUrl: '', models: [], error: { code: 'UNKNOWN', message: '' } },
    ],
  ])('reads %s', (_name, answer, expected) => {
    expect(normalizeConnectionTest(answer)).toEqual(expected);
  });

  it('lists each offered model once, skipping blank and odd entries', async () => {
    net.on('GET', '/workspace/model/models', {
      body: { success: true, data: { items: [{ id: 'a' }, { id: 'b' }, { id: 'a' }, {}, 'c'] } },
    });
    await expect(offeredModels(S)).resolves.toEqual(['a', 'b']);
  });
});
