// What the AI model form sends and says: saves and checks from what was typed, the key that is
// kept, cleared or replaced, the address warning, and the words for each problem.
import { describe, expect, it } from 'vitest';
import { ApiRequestError, type ModelSettings } from '../core';
import {
  addressWarning,
  checkRequest,
  formChanged,
  formOf,
  isPlainHttpRemote,
  keyMovesToAnotherServer,
  saveRequest,
  type ModelForm,
} from './modelSettingsRules';
import { checkResultText, modelProblemText, saveErrorText } from './modelTexts';

const simulated: ModelSettings = {
  mode: 'simulated',
  baseUrl: '',
  model: '',
  keySet: false,
  keySource: null,
  contextTokens: 8192,
  warning: null,
  lastCheck: null,
};
const withKey: ModelSettings = {
  ...simulated,
  mode: 'model',
  baseUrl: 'https://models.example.org/v1',
  model: 'm1',
  keySet: true,
  keySource: 'settings',
};

const edited = (settings: ModelSettings, patch: Partial<ModelForm>): ModelForm => ({
  ...formOf(settings),
  ...patch,
});

describe('saving', () => {
  it.each<[string, ModelSettings, Partial<ModelForm>, ReturnType<typeof saveRequest>]>([
    [
      'a first model server, trimmed, asking for its first model',
      simulated,
      { engine: 'model', baseUrl: ' http://127.0.0.1:11434/v1 ', keyText: '  ' },
      {
        kind: 'model',
        input: { baseUrl: 'http://127.0.0.1:11434/v1', model: '', contextTokens: 8192 },
      },
    ],
    [
      'a stored key kept (left out)',
      withKey,
      { model: 'm2' },
      {
        kind: 'model',
        input: { baseUrl: withKey.baseUrl, model: 'm2', contextTokens: 8192 },
      },
    ],
    [
      'a stored key replaced',
      withKey,
      { keyEdit: 'replace', keyText: ' sk-new ' },
      {
        kind: 'model',
        input: { baseUrl: withKey.baseUrl, model: 'm1', apiKey: 'sk-new', contextTokens: 8192 },
      },
    ],
    [
      'a stored key cleared',
      withKey,
      { keyEdit: 'clear', contextTokens: '' },
      { kind: 'model', input: { baseUrl: withKey.baseUrl, model: 'm1', apiKey: '' } },
    ],
    ['back to the simulated team', withKey, { engine: 'simulated' }, { kind: 'simulated' }],
    ['the simulated team again', simulated, { engine: 'simulated' }, { kind: 'nothing' }],
    [
      'no address',
      simulated,
      { engine: 'model', baseUrl: ' ' },
      { kind: 'invalid', problem: 'ADDRESS_REQUIRED' },
    ],
    [
      'an address that is not http(s)',
      simulated,
      { engine: 'model', baseUrl: 'ftp://models/v1' },
      { kind: 'invalid', problem: 'ADDRESS_NOT_HTTP' },
    ],
    [
      'an address without a scheme',
      simulated,
      { engine: 'model', baseUrl: '127.0.0.1:11434/v1' },
      { kind: 'invalid', problem: 'ADDRESS_NOT_HTTP' },
    ],
    [
      'a context size that is not a whole number',
      withKey,
      { contextTokens: '1.5' },
      { kind: 'invalid', problem: 'CONTEXT_NOT_NUMBER' },
    ],
  ])('%s', (_name, settings, patch, expected) => {
    const request = saveRequest(edited(settings, patch), settings);
    // Members left undefined are not sent (the operation drops them).
    expect(JSON.parse(JSON.stringify(request))).toEqual(expected);
  });

  it('counts only what differs from the saved settings as a change', () => {
    expect(formChanged(formOf(withKey), withKey)).toBe(false);
    expect(formChanged(edited(withKey, { baseUrl: `${withKey.baseUrl} ` }), withKey)).toBe(false);
    // Opening the key field without typing changes nothing yet.
    expect(formChanged(edited(withKey, { keyEdit: 'replace' }), withKey)).toBe(false);
    expect(formChanged(edited(withKey, { keyEdit: 'replace', keyText: 'k' }), withKey)).toBe(true);
    expect(formChanged(edited(withKey, { keyEdit: 'clear' }), withKey)).toBe(true);
    expect(formChanged(edited(withKey, { engine: 'simulated' }), withKey)).toBe(true);
  });
});

describe('checking', () => {
  it('checks what the form says, with a typed or cleared key, else the stored one', () => {
    expect(checkRequest(edited(withKey, { keyEdit: 'replace', keyText: 'sk-2' }))).toEqual({
      kind: 'check',
      input: { baseUrl: withKey.baseUrl, model: 'm1', apiKey: 'sk-2' },
    });
    expect(checkRequest(edited(withKey, { keyEdit: 'clear' }))).toMatchObject({
      input: { apiKey: '' },
    });
    expect(checkRequest(formOf(withKey))).toEqual({
      kind: 'check',
      input: { baseUrl: withKey.baseUrl, model: 'm1', apiKey: undefined },
    });
    expect(checkRequest(edited(simulated, { engine: 'model' }))).toEqual({
      kind: 'invalid',
      problem: 'ADDRESS_REQUIRED',
    });
  });
});

describe('the address', () => {
  it.each([
    ['http://10.0.0.5:11434/v1', true],
    ['http://models.lan/v1', true],
    ['https://10.0.0.5/v1', false],
    ['http://127.0.0.1:11434/v1', false],
    ['http://127.8.9.10/v1', false],
    ['http://localhost:1234/v1', false],
    ['http://box.localhost/v1', false],
    ['http://[::1]:8080/v1', false],
    ['not an address', false],
  ])('%s travels in the clear to another machine: %s', (address, expected) => {
    expect(isPlainHttpRemote(address)).toBe(expected);
  });

  it("takes the server's warning for the saved address and its own for a typed one", () => {
    const warned: ModelSettings = {
      ...withKey,
      baseUrl: 'http://10.0.0.5/v1',
      warning: { code: 'PLAIN_HTTP_REMOTE', message: 'from the server' },
    };
    expect(addressWarning(formOf(warned), warned)?.message).toBe('from the server');
    expect(addressWarning(edited(warned, { baseUrl: 'http://127.0.0.1/v1' }), warned)).toBeNull();
    expect(
      addressWarning(edited(withKey, { baseUrl: 'http://models.lan/v1' }), withKey)?.code,
    ).toBe('PLAIN_HTTP_REMOTE');
  });

  it('says when a kept key would go to another machine', () => {
    const moved = edited(withKey, { baseUrl: 'https://other.example.org/v1' });
    expect(keyMovesToAnotherServer(moved, withKey)).toBe(true);
    expect(keyMovesToAnotherServer({ ...moved, keyEdit: 'clear' }, withKey)).toBe(false);
    expect(
      keyMovesToAnotherServer(
        edited(withKey, { baseUrl: 'https://models.example.org/v2' }),
        withKey,
      ),
    ).toBe(false);
  });
});

describe('words for problems', () => {
  it.each([
    [{ code: 'NAME_NOT_FOUND', message: '' }, 'en', 'Name not found'],
    [{ code: 'CONNECTION_REFUSED', message: '' }, 'en', 'Connection refused'],
    [{ code: 'TLS_FAILURE', message: '' }, 'en', 'TLS'],
    [{ code: 'TIMEOUT', message: '' }, 'en', 'Timed out'],
    [{ code: 'KEY_REFUSED', message: '', httpStatus: 403 }, 'en', 'the API key (403).'],
    [{ code: 'KEY_REFUSED', message: '' }, 'en', 'did not accept the API key.'],
    [{ code: 'KEY_REFUSED', message: '', httpStatus: 401 }, 'zh', 'API 密钥（401）。'],
    [{ code: 'MODEL_NOT_OFFERED', message: '' }, 'en', 'Model not offered'],
    [{ code: 'BAD_ANSWER', message: '' }, 'zh', '无法理解响应'],
    [{ code: 'SOMETHING_NEW', message: 'The server said so.' }, 'en', 'The server said so.'],
    [{ code: 'SOMETHING_NEW', message: '' }, 'en', 'The check failed (SOMETHING_NEW).'],
  ] as const)('%o in %s', (problem, locale, expected) => {
    expect(modelProblemText(problem, locale)).toContain(expected);
  });

  it.each([
    [
      { ok: true, baseUrl: 'h', latencyMs: 12, modelCount: 3 },
      'en',
      'It works: answered in 12 ms, 3 models offered.',
    ],
    [
      { ok: true, baseUrl: 'h', latencyMs: 4, modelCount: 1 },
      'en',
      'It works: answered in 4 ms, 1 model offered.',
    ],
    [{ ok: true, baseUrl: 'h', modelCount: 2 }, 'zh', '连接正常：提供 2 个模型。'],
  ] as const)('a working check %o in %s', (check, locale, expected) => {
    expect(checkResultText(check, locale)).toBe(expected);
  });

  it("words the server's refusals of a save, and anything else as the error itself", () => {
    const refused = new ApiRequestError({
      message: 'bad',
      status: 400,
      code: 'INVALID_API_KEY',
      payload: null,
    });
    expect(saveErrorText(refused, 'en')).toContain('one word without spaces');
    expect(saveErrorText(new TypeError('Failed to fetch'), 'zh')).toBe(
      '保存失败：TypeError: Failed to fetch',
    );
  });
});
