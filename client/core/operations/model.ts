// The language model behind the team: its settings as the server reports them. The API key
// only ever travels from the user to the server: no answer carries it, and nothing here keeps it.
// Changing them lives in modelChanges.ts, which only the settings section loads.
import { cacheKeys } from '../cacheKeys';
import { ApiRequestError, apiRequest } from '../transport';
import { asObject, isObject, textOf } from '../values';

/** Who answers for the team: the built-in simulated team, or a model server. */
export type TeamEngine = 'simulated' | 'model';

/** A problem the server names by a code, with its own (English) words. */
export interface ModelProblem {
  code: string;
  message: string;
  /** The model server's HTTP status, when the problem was an answer of it. */
  httpStatus?: number;
}

/** The outcome of a connection check. */
export interface ModelCheck {
  ok: boolean;
  /** The address that was checked. */
  baseUrl: string;
  latencyMs?: number;
  /** How many models the server offered; unknown when it could not be asked. */
  modelCount?: number;
  error?: ModelProblem;
}

export interface ModelSettings {
  mode: TeamEngine;
  /** The model server's address ("…/v1"); empty when none was ever set. */
  baseUrl: string;
  /** Empty: the first model the server offers. */
  model: string;
  keySet: boolean;
  /** Where the key comes from: the settings, the server's environment, or nowhere. */
  keySource: 'settings' | 'environment' | null;
  contextTokens: number | null;
  /** Why the address is risky (an http:// address on another machine), else null. */
  warning: ModelProblem | null;
  /** The last connection check since the settings changed, else null. */
  lastCheck: ModelCheck | null;
}

const wholeNumber = (value: unknown) =>
  typeof value === 'number' && Number.isFinite(value) ? Math.round(value) : undefined;

function normalizeProblem(raw: unknown): ModelProblem | undefined {
  if (!isObject(raw)) return undefined;
  const code = textOf(raw.code);
  const message = textOf(raw.message);
  if (code === '' && message === '') return undefined;
  const problem: ModelProblem = { code: code || 'UNKNOWN', message };
  const status = wholeNumber(raw.httpStatus);
  if (status) problem.httpStatus = status;
  return problem;
}

export function normalizeCheck(raw: unknown): ModelCheck {
  const c = asObject(raw);
  const check: ModelCheck = { ok: c.ok === true, baseUrl: textOf(c.baseUrl) };
  const latency = wholeNumber(c.latencyMs);
  if (latency !== undefined) check.latencyMs = latency;
  const count = wholeNumber(c.modelCount);
  if (count !== undefined) check.modelCount = count;
  const error = normalizeProblem(c.error);
  if (error && !check.ok) check.error = error;
  return check;
}

/** The settings as the server sends them; null when the answer is not model settings at all. */
export function normalizeModelSettings(raw: unknown): ModelSettings | null {
  if (!isObject(raw) || (raw.mode !== 'model' && raw.mode !== 'simulated')) return null;
  return {
    mode: raw.mode,
    baseUrl: textOf(raw.baseUrl),
    model: textOf(raw.model),
    keySet: raw.keySet === true,
    keySource:
      raw.keySource === 'settings' || raw.keySource === 'environment' ? raw.keySource : null,
    contextTokens: wholeNumber(raw.contextTokens) ?? null,
    warning: normalizeProblem(raw.warning) ?? null,
    lastCheck: isObject(raw.status) ? normalizeCheck(raw.status) : null,
  };
}

// Answers of a server that has no model settings at all (the hosted API).
const NOT_OFFERED = new Set([404, 405, 501]);

/** The model settings; null when the server does not offer them. */
export async function modelSettings(address: string): Promise<ModelSettings | null> {
  try {
    return normalizeModelSettings(await apiRequest(address, '/workspace/model'));
  } catch (error) {
    if (error instanceof ApiRequestError && NOT_OFFERED.has(error.status ?? 0)) return null;
    throw error;
  }
}

/** The query for the model settings, shared by every view that reads them. */
export function modelSettingsRead(address: string) {
  return {
    queryKey: cacheKeys.modelSettings(address),
    queryFn: () => modelSettings(address),
  } as const;
}
