// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { buildConfig } from './config';
import { AppEvents } from './events';
import {
  apiErrorFromBody,
  ApiRequestError,
  apiRequest,
  artifactDownloadUrl,
  authMe,
  AuthRequiredError,
  hasErrorCode,
  isLocalBackend,
  loginWithLocalQa,
  loginWithPassword,
  normalizeBackendUrl,
  readAuthToken,
  readCsrfToken,
  signOut,
  storeAuthTokens,
} from './transport';
import { installRecordedFetch, type RecordedFetch } from './testing/recordedFetch';

const REMOTE = 'https://ws.example.org';
const LOCAL = 'http://127.0.0.1:8080';

let net: RecordedFetch;
let authEvents = 0;
const countAuthEvent = () => authEvents++;

beforeEach(() => {
  localStorage.clear();
  authEvents = 0;
  window.addEventListener(AppEvents.authChanged, countAuthEvent);
  net = installRecordedFetch();
});
afterEach(() => {
  window.removeEventListener(AppEvents.authChanged, countAuthEvent);
  net.restore();
});

function signIn(token = 'tok', csrf = 'csrf') {
  localStorage.setItem('zarnu_auth_token', token);
  localStorage.setItem('zarnu_csrf_token', csrf);
}

describe('normalizeBackendUrl', () => {
  it.each([
    ['', LOCAL],
    ['   ', LOCAL],
    [undefined, LOCAL],
    ['not a url', LOCAL],
    ['http://localhost:3000', LOCAL],
    ['http://127.0.0.1:3000/app', LOCAL],
    ['http://localhost:5173/', 'http://localhost:5173'],
    ['http://127.0.0.1:8080', 'http://127.0.0.1:8080'],
    ['https://zarnu.example/some/page', buildConfig.apiBase],
    ['https://www.zarnu.example', buildConfig.apiBase],
    ['https://WWW.Zarnu.Example/', buildConfig.apiBase],
    ['  HTTPS://Ws.Example.ORG:443/api//  ', 'https://ws.example.org/api'],
    ['https://ws.example.org/api?x=1#frag', 'https://ws.example.org/api?x=1#frag'],
    ['https://api.zarnu.example', 'https://api.zarnu.example'],
  ])('%j -> %s', (input, expected) => {
    expect(normalizeBackendUrl(input)).toBe(expected);
  });

  it('joins a typed path with trailing slashes directly to the request path', async () => {
    await apiRequest('https://ws.example.org/api//', '/auth/me');
    expect(net.calls[0].url).toBe('https://ws.example.org/api/auth/me');
  });
});

describe('isLocalBackend and artifactDownloadUrl', () => {
  it.each([
    ['http://localhost:8080', true],
    ['http://127.0.0.1', true],
    ['http://10.0.2.2:9000/x', true],
    ['https://ws.example.org', false],
    ['localhost', false],
    ['', false],
  ])('isLocalBackend(%j) is %s', (address, expected) => {
    expect(isLocalBackend(address)).toBe(expected);
  });

  it('encodes the artifact id as one path segment', () => {
    expect(artifactDownloadUrl('https://ws.example.org/', 'a/b c')).toBe(
      'https://ws.example.org/workspace/artifacts/a%2Fb%20c/download',
    );
  });

  // A lone surrogate made encodeURIComponent throw, and the whole outputs list with it.
  it.each([
    ['x\ud800', 'x%EF%BF%BD'],
    ['\udc00y', '%EF%BF%BDy'],
    ['\ud83d\ude00', '%F0%9F%98%80'],
  ])('encodes the broken id %j without throwing', (id, segment) => {
    expect(artifactDownloadUrl('https://ws.example.org', id)).toBe(
      `https://ws.example.org/workspace/artifacts/${segment}/download`,
    );
  });
});

describe('apiRequest headers and envelope', () => {
  it.each([
    ['GET', false],
    ['get', false],
    ['HEAD', false],
    ['OPTIONS', false],
    ['POST', true],
    ['PATCH', true],
    ['DELETE', true],
  ])('%s carries the CSRF token: %s', async (method, withCsrf) => {
    signIn();
    await apiRequest(REMOTE, '/workspace/x', { method });
    const req = net.calls[0];
    expect(req.headers.Authorization).toBe('Bearer tok');
    expect(req.headers['X-CSRF-Token']).toBe(withCsrf ? 'csrf' : undefined);
    expect(req.credentials).toBe('include');
  });

  it('keeps headers the caller gave and sends JSON without absent members', async () => {
    signIn();
    await apiRequest(REMOTE, '/p', {
      method: 'POST',
      headers: { authorization: 'Bearer other', 'x-csrf-token': 'mine' },
      json: { a: 1, gone: undefined, kept: null },
    });
    const req = net.calls[0];
    expect(req.headers.Authorization).toBeUndefined();
    expect(req.headers.authorization).toBe('Bearer other');
    expect(req.headers['X-CSRF-Token']).toBeUndefined();
    expect(req.headers['Content-Type']).toBe('application/json');
    expect(req.rawBody).toBe('{"a":1,"kept":null}');
  });

  it.each([
    ['envelope data', { success: true, data: { x: 1 } }, { x: 1 }],
    ['bare result', { items: [] }, { items: [] }],
    ['null body', undefined, null],
    ['not JSON', 'oops<', null],
    ['envelope without data', { success: true }, undefined],
  ])('unwraps %s', async (_name, body, expected) => {
    net.on('GET', '/r', typeof body === 'string' ? { text: body } : { body });
    expect(await apiRequest(REMOTE, '/r')).toEqual(expected);
  });

  it.each([
    [
      'text error with message',
      { status: 400, body: { error: 'BAD', message: 'Bad thing' } },
      { message: 'Bad thing', code: 'BAD', status: 400 },
    ],
    [
      'text error alone',
      { status: 409, body: { error: 'TAKEN' } },
      { message: 'TAKEN', code: 'TAKEN', status: 409 },
    ],
    [
      'error object',
      { status: 422, body: { error: { message: 'Nope', code: 'E1' }, details: [1] } },
      { message: 'Nope', code: 'E1', status: 422, details: [1] },
    ],
    [
      'errorCode and data',
      { status: 500, body: { errorCode: 'E2', data: { d: 1 } } },
      { message: 'POST /w?q=1 failed (500)', code: 'E2', status: 500, details: { d: 1 } },
    ],
    ['no body', { status: 503 }, { message: 'POST /w?q=1 failed (503)', status: 503 }],
    [
      'success false on 200',
      { status: 200, body: { success: false, error: 'LIMIT', message: 'Too many' } },
      { message: 'Too many', code: 'LIMIT', status: undefined },
    ],
    [
      'success false without text',
      { status: 200, body: { success: false } },
      { message: 'API_REQUEST_FAILED', status: undefined },
    ],
  ])('%s becomes an ApiRequestError', async (_name, reply, expected) => {
    net.on('POST', '/w', reply);
    const error = await apiRequest(REMOTE, '/w?q=1', { method: 'post' }).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ApiRequestError);
    expect(error).toMatchObject({ name: 'ApiRequestError', ...expected });
  });

  it('passes a network failure on unchanged and keeps the tokens', async () => {
    signIn();
    const failure = new TypeError('Failed to fetch');
    net.on('GET', '/x', failure);
    await expect(apiRequest(REMOTE, '/x')).rejects.toBe(failure);
    expect(readAuthToken()).toBe('tok');
  });
});

describe('apiRequest and a rejected token', () => {
  it('signs out on a 401 from a non-local server', async () => {
    signIn();
    net.on('GET', '/auth/me', { status: 401, body: { error: 'UNAUTHORIZED' } });
    const error = await authMe(REMOTE).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(AuthRequiredError);
    expect(error).toMatchObject({ name: 'AuthRequiredError', message: 'AUTH_REQUIRED' });
    expect(readAuthToken()).toBeNull();
    expect(readCsrfToken()).toBeNull();
    expect(authEvents).toBe(1);
    expect(net.calls).toHaveLength(1);
  });

  it('signs in again against a local server and repeats the request once', async () => {
    signIn('old', 'oldcsrf');
    let attempts = 0;
    net.on('GET', '/workspace/home', () =>
      ++attempts === 1 ? { status: 401 } : { body: { success: true, data: { ok: 1 } } },
    );
    net.on('POST', '/auth/login', { body: { data: { token: 'new', csrfToken: 'c2' } } });
    expect(await apiRequest(LOCAL, '/workspace/home')).toEqual({ ok: 1 });
    expect(net.calls.map((c) => `${c.method} ${c.pathname}`)).toEqual([
      'GET /workspace/home',
      'POST /auth/login',
      'GET /workspace/home',
    ]);
    expect(net.calls[2].headers.Authorization).toBe('Bearer new');
    expect(net.calls[1].json).toEqual({
      phone: buildConfig.qaPhone,
      code: buildConfig.qaCode,
      acceptTerms: true,
    });
    expect(net.calls[1].credentials).toBe('omit');
  });

  it('turns a second local 401 into an ApiRequestError with status 401', async () => {
    net.on('GET', '/workspace/home', { status: 401 });
    net.on('POST', '/auth/login', { status: 500 });
    const error = await apiRequest(LOCAL, '/workspace/home').catch((e: unknown) => e);
    expect(error).toMatchObject({ name: 'ApiRequestError', status: 401 });
    // one silent sign-in before the request, one after the 401, then the single repeat
    expect(net.calls.map((c) => `${c.method} ${c.pathname}`)).toEqual([
      'POST /auth/login',
      'GET /workspace/home',
      'POST /auth/login',
      'GET /workspace/home',
    ]);
  });

  it('signs in to a local server before the first request, but not for /auth/ paths', async () => {
    net.on('POST', '/auth/login', { body: { token: 't1' } });
    await apiRequest('http://localhost:8080', '/auth/me');
    expect(net.calls.map((c) => c.pathname)).toEqual(['/auth/me']);
    await apiRequest('http://localhost:8080', '/workspace/projects');
    expect(net.calls.map((c) => c.pathname)).toEqual([
      '/auth/me',
      '/auth/login',
      '/workspace/projects',
    ]);
    expect(net.calls[2].headers.Authorization).toBe('Bearer t1');
  });
});

describe('sign-in', () => {
  it('sends the e-mail trimmed and lower-cased and the password as typed', async () => {
    net.on('POST', '/auth/login', {
      body: { success: true, data: { token: 'T', csrfToken: 'C' } },
    });
    const result = await loginWithPassword(REMOTE, '  Ann@Example.COM ', ' p w ');
    expect(net.calls[0].json).toEqual({ email: 'ann@example.com', password: ' p w ' });
    expect(net.calls[0].headers.Authorization).toBeUndefined();
    expect(result).toMatchObject({ token: 'T', csrfToken: 'C' });
    expect(readAuthToken()).toBe('T');
    expect(readCsrfToken()).toBe('C');
    expect(authEvents).toBe(1);
  });

  it('sends only the QA phone and code for the local QA sign-in', async () => {
    net.on('POST', '/auth/login', { body: { token: 'T' } });
    await loginWithLocalQa(LOCAL);
    expect(net.calls[0].json).toEqual({ phone: buildConfig.qaPhone, code: buildConfig.qaCode });
  });

  it.each([
    [
      'refused with a code',
      { status: 401, body: { error: 'INVALID_CREDENTIALS' } },
      'INVALID_CREDENTIALS',
    ],
    [
      'refused with an error object',
      { status: 403, body: { error: { message: 'Locked' } } },
      'Locked',
    ],
    ['refused without body', { status: 500 }, 'LOGIN_FAILED_500'],
    ['200 without token', { status: 200, body: { data: { user: {} } } }, 'LOGIN_FAILED_200'],
    ['200 with an empty token', { status: 200, body: { token: '' } }, 'LOGIN_FAILED_200'],
  ])('%s fails with %s and stores nothing', async (_name, reply, message) => {
    net.on('POST', '/auth/login', reply);
    await expect(loginWithPassword(REMOTE, 'a@b.c', 'x')).rejects.toThrow(message);
    expect(readAuthToken()).toBeNull();
    expect(authEvents).toBe(0);
  });

  it('signOut clears both tokens and announces it', async () => {
    signIn();
    expect(await signOut()).toEqual({ ok: true });
    expect(readAuthToken()).toBeNull();
    expect(readCsrfToken()).toBeNull();
    expect(authEvents).toBe(1);
    expect(net.calls).toHaveLength(0);
  });

  it('storeAuthTokens writes only non-empty tokens and always announces', () => {
    signIn('keep', 'keepc');
    storeAuthTokens('', undefined);
    expect(readAuthToken()).toBe('keep');
    expect(readCsrfToken()).toBe('keepc');
    expect(authEvents).toBe(1);
  });
});

describe('error helpers', () => {
  it('hasErrorCode matches the code member only', () => {
    const e = apiErrorFromBody({ error: 'X1' }, 'fallback', 400);
    expect(hasErrorCode(e, 'X1')).toBe(true);
    expect(hasErrorCode(e, 'X2')).toBe(false);
    expect(hasErrorCode(null, 'X1')).toBe(false);
    expect(hasErrorCode('X1', 'X1')).toBe(false);
  });

  it('a body that is not an object gives the fallback and no details', () => {
    const e = apiErrorFromBody([1, 2], 'fb', 418);
    expect(e).toMatchObject({ message: 'fb', status: 418, payload: [1, 2] });
    expect(e.details).toBeUndefined();
    expect(e.code).toBeUndefined();
  });
});
