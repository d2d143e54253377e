// The one way the client talks to the workspace server: address normalisation, tokens, the
// envelope, error records and what a rejected token leads to.
import { buildConfig, HOSTED_API_URL, LOCAL_DEV_SERVER_URL } from './config';
import { AppEvents, fireAppEvent } from './events';
import { readStored, removeStored, StorageKeys, writeStored } from './storage';
import { isObject } from './values';

// ---- Errors --------------------------------------------------------------------------------

export class ApiRequestError extends Error {
  override readonly name = 'ApiRequestError';
  readonly status?: number;
  readonly code?: string;
  readonly details?: unknown;
  readonly payload: unknown;

  constructor(init: {
    message: string;
    status?: number;
    code?: string;
    details?: unknown;
    payload: unknown;
  }) {
    super(init.message);
    if (init.status !== undefined) this.status = init.status;
    if (init.code !== undefined) this.code = init.code;
    if (init.details !== undefined) this.details = init.details;
    this.payload = init.payload;
  }
}

export class AuthRequiredError extends Error {
  override readonly name = 'AuthRequiredError';
  constructor() {
    super('AUTH_REQUIRED');
  }
}

/** True when the error carries exactly this server error code. */
export function hasErrorCode(error: unknown, code: string): boolean {
  return typeof error === 'object' && error !== null && (error as { code?: unknown }).code === code;
}

// ---- Addresses -----------------------------------------------------------------------------

function stripTrailingSlashes(text: string): string {
  return text.replace(/\/+$/, '');
}

/** The base address requests go to; never fails. */
export function normalizeBackendUrl(address: string | null | undefined): string {
  const text = (address ?? '').trim();
  if (text === '') return LOCAL_DEV_SERVER_URL;
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return LOCAL_DEV_SERVER_URL;
  }
  const host = url.hostname.toLowerCase();
  if (host === buildConfig.webHost || host === `www.${buildConfig.webHost}`) {
    return stripTrailingSlashes(HOSTED_API_URL);
  }
  if ((host === 'localhost' || host === '127.0.0.1') && url.port === '3000') {
    return LOCAL_DEV_SERVER_URL;
  }
  return stripTrailingSlashes(url.href);
}

const LOCAL_HOSTS = new Set(['localhost', '127.0.0.1', '10.0.2.2']);

/** A server on this machine (or the host seen from an Android emulator), on any port. */
export function isLocalBackend(address: string | null | undefined): boolean {
  try {
    return LOCAL_HOSTS.has(new URL((address ?? '').trim()).hostname.toLowerCase());
  } catch {
    return false;
  }
}

// Half of a surrogate pair without its other half: not text encodeURIComponent can encode.
const LONE_SURROGATE = /[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g;

/**
 * Percent-encodes an id as one path segment ("/" included). A lone surrogate from a broken
 * server id goes as U+FFFD, so the request fails on the server with a clear answer instead of
 * throwing here.
 */
export function pathSegment(id: string | number | null | undefined): string {
  return encodeURIComponent(String(id ?? '').replace(LONE_SURROGATE, '\ufffd'));
}

export function artifactDownloadUrl(address: string, artifactId: string): string {
  return `${normalizeBackendUrl(address)}/workspace/artifacts/${pathSegment(artifactId)}/download`;
}

// ---- Tokens --------------------------------------------------------------------------------

export function readAuthToken(): string | null {
  const v = readStored(StorageKeys.authToken);
  return v && v !== '' ? v : null;
}

export function readCsrfToken(): string | null {
  const v = readStored(StorageKeys.csrfToken);
  return v && v !== '' ? v : null;
}

export function hasAuthToken(): boolean {
  return readAuthToken() !== null;
}

export function storeAuthTokens(token?: unknown, csrfToken?: unknown): void {
  if (typeof token === 'string' && token !== '') writeStored(StorageKeys.authToken, token);
  if (typeof csrfToken === 'string' && csrfToken !== '') {
    writeStored(StorageKeys.csrfToken, csrfToken);
  }
  fireAppEvent(AppEvents.authChanged);
}

/** Removes both tokens without announcing it (a fresh sign-in follows at once). */
export function removeTokensQuietly(): void {
  removeStored(StorageKeys.authToken);
  removeStored(StorageKeys.csrfToken);
}

export function clearAuthTokens(): void {
  removeTokensQuietly();
  fireAppEvent(AppEvents.authChanged);
}

// ---- Requests ------------------------------------------------------------------------------

export interface ApiRequestOptions {
  method?: string;
  headers?: Record<string, string>;
  /** A JSON value; sent as JSON text with "Content-Type: application/json". */
  json?: unknown;
  /** A body sent as it is (a multipart form, for instance). */
  body?: BodyInit;
  /**
   * For polls: an answer with the same text as the last one to this address comes back as the
   * very same value, so readers can skip work on what has not changed. Callers must not change it.
   */
  sameWhenUnchanged?: boolean;
}

// The last answers of polled reads, by address; a few dozen at most.
const lastAnswers = new Map<string, { text: string; value: unknown }>();
const LAST_ANSWERS_KEPT = 32;

/** The answer text parsed, or the value of the last answer to the address when the text is the same. */
function parseUnlessUnchanged(address: string, text: string): unknown {
  const last = lastAnswers.get(address);
  if (last && last.text === text) return last.value;
  const value = parseJsonText(text);
  lastAnswers.delete(address);
  lastAnswers.set(address, { text, value });
  if (lastAnswers.size > LAST_ANSWERS_KEPT) {
    const oldest = lastAnswers.keys().next();
    if (!oldest.done) lastAnswers.delete(oldest.value);
  }
  return value;
}

function hasHeader(headers: Record<string, string>, name: string): boolean {
  const lower = name.toLowerCase();
  return Object.keys(headers).some((k) => k.toLowerCase() === lower);
}

async function readBodyText(response: Response): Promise<string> {
  try {
    return await response.text();
  } catch {
    return '';
  }
}

function parseJsonText(text: string): unknown {
  if (text.trim() === '') return null;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return null;
  }
}

async function readJsonBody(response: Response): Promise<unknown> {
  return parseJsonText(await readBodyText(response));
}

/** The error record for a refused answer, with the server's own message and code when it sent them. */
export function apiErrorFromBody(
  body: unknown,
  fallback: string,
  status?: number,
): ApiRequestError {
  if (!isObject(body)) return new ApiRequestError({ message: fallback, status, payload: body });
  const err = body.error;
  let message = fallback;
  if (typeof err === 'string') {
    message = typeof body.message === 'string' ? body.message : err;
  } else if (isObject(err) && typeof err.message === 'string') {
    message = err.message;
  } else if (typeof body.message === 'string') {
    message = body.message;
  }
  let code: string | undefined;
  if (typeof err === 'string') code = err;
  else if (isObject(err) && typeof err.code === 'string') code = err.code;
  else if (typeof body.code === 'string') code = body.code;
  else if (typeof body.errorCode === 'string') code = body.errorCode;
  const details = body.details !== undefined && body.details !== null ? body.details : body.data;
  return new ApiRequestError({ message, status, code, details, payload: body });
}

function loginBody(extra: Record<string, unknown> = {}): string {
  return JSON.stringify({ phone: buildConfig.qaPhone, code: buildConfig.qaCode, ...extra });
}

/** Signs in to a local development server with the QA credentials when no token is stored. */
export async function ensureLocalQaSession(base: string): Promise<void> {
  if (!isLocalBackend(base) || hasAuthToken()) return;
  let response: Response;
  try {
    response = await fetch(`${base}/auth/login`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: loginBody({ acceptTerms: true }),
      credentials: 'omit',
    });
  } catch {
    return;
  }
  if (response.status < 200 || response.status > 299) return;
  const body = await readJsonBody(response);
  const data = isObject(body) && body.data !== undefined && body.data !== null ? body.data : body;
  if (!isObject(data)) {
    storeAuthTokens(undefined, undefined);
    return;
  }
  storeAuthTokens(data.token, data.csrfToken);
}

/**
 * Sends one request to the workspace server and returns the unwrapped result. A 401 from a local
 * server signs in again and repeats once; from any other server it signs the user out.
 */
export async function apiRequest<T = unknown>(
  address: string,
  path: string,
  options: ApiRequestOptions = {},
  allowReauth = true,
): Promise<T> {
  const base = normalizeBackendUrl(address);
  if (allowReauth && !path.startsWith('/auth/')) await ensureLocalQaSession(base);

  const method = (options.method ?? 'GET').toUpperCase();
  const headers: Record<string, string> = { ...(options.headers ?? {}) };
  let body: BodyInit | undefined = options.body;
  if (options.json !== undefined) {
    body = JSON.stringify(options.json);
    if (!hasHeader(headers, 'Content-Type')) headers['Content-Type'] = 'application/json';
  }
  const token = readAuthToken();
  if (token && !hasHeader(headers, 'Authorization')) headers.Authorization = `Bearer ${token}`;
  const csrf = readCsrfToken();
  if (!['GET', 'HEAD', 'OPTIONS'].includes(method) && csrf && !hasHeader(headers, 'X-CSRF-Token')) {
    headers['X-CSRF-Token'] = csrf;
  }

  const response = await fetch(`${base}${path}`, {
    method,
    headers,
    body,
    credentials: 'include',
  });
  const text = await readBodyText(response);
  const ok = response.status >= 200 && response.status <= 299;
  const parsed =
    options.sameWhenUnchanged && ok && method === 'GET'
      ? parseUnlessUnchanged(`${base}${path}`, text)
      : parseJsonText(text);

  if (response.status === 401 && allowReauth) {
    removeTokensQuietly();
    if (isLocalBackend(base)) {
      await ensureLocalQaSession(base);
      return apiRequest<T>(address, path, options, false);
    }
    fireAppEvent(AppEvents.authChanged);
    throw new AuthRequiredError();
  }
  if (!ok) {
    throw apiErrorFromBody(
      parsed,
      `${method} ${path} failed (${response.status})`,
      response.status,
    );
  }
  if (isObject(parsed) && 'success' in parsed) {
    if (parsed.success === false) throw apiErrorFromBody(parsed, 'API_REQUEST_FAILED');
    return parsed.data as T;
  }
  return parsed as T;
}

// ---- Sign-in -------------------------------------------------------------------------------

export interface SignInResult {
  token: string;
  csrfToken?: string;
  [member: string]: unknown;
}

/** Posts credentials to "/auth/login" and stores the tokens of a successful answer. */
export async function postLogin(
  address: string,
  credentials: Record<string, unknown>,
): Promise<SignInResult> {
  const response = await fetch(`${normalizeBackendUrl(address)}/auth/login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(credentials),
    credentials: 'include',
  });
  const body = await readJsonBody(response);
  const result = isObject(body) && body.data !== undefined && body.data !== null ? body.data : body;
  const ok = response.status >= 200 && response.status <= 299;
  if (!ok || !isObject(result) || typeof result.token !== 'string' || result.token === '') {
    const err = isObject(body) ? body.error : undefined;
    let message = `LOGIN_FAILED_${response.status}`;
    if (typeof err === 'string') message = err;
    else if (isObject(err) && typeof err.message === 'string') message = err.message;
    throw new Error(message);
  }
  storeAuthTokens(result.token, result.csrfToken);
  return result as SignInResult;
}

export function loginWithPassword(
  address: string,
  email: string,
  password: string,
): Promise<SignInResult> {
  return postLogin(address, { email: email.trim().toLowerCase(), password });
}

export function loginWithLocalQa(address: string): Promise<SignInResult> {
  return postLogin(address, { phone: buildConfig.qaPhone, code: buildConfig.qaCode });
}

export function authMe(address: string): Promise<unknown> {
  return apiRequest(address, '/auth/me');
}

export async function signOut(): Promise<{ ok: true }> {
  clearAuthTokens();
  return { ok: true };
}
