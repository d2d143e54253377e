// The language model behind the team: its settings, the connection check and the models a model
// server offers. The API key only ever travels from the user to the server: no answer carries
// it, and nothing here keeps it.
import { cacheKeys } from '../cacheKeys';
import { ApiRequestError, apiRequest } from '../transport';
import { asList, asObject, cleanTextList, isObject, textOf } from '../values';
import { withoutUnset } from './shared';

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

/** What a save sends: `apiKey` absent keeps the stored key, "" clears it. */
export interface ModelSettingsInput {
  baseUrl: string;
  model?: string;
  apiKey?: string;
  contextTokens?: number;
}

/** What a check tries; anything left out is taken from the saved settings. */
export interface ModelCheckInput {
  baseUrl?: string;
  model?: string;
  apiKey?: string;
}

export interface ModelConnectionTest extends ModelCheck {
  /** The models the server offered, in its order. */
  models: string[];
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

function normalizeCheck(raw: unknown): ModelCheck {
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

export function normalizeConnectionTest(raw: unknown): ModelConnectionTest {
  const answer = asObject(raw);
  const models = Array.isArray(answer.models) ? cleanTextList(answer.models) : undefined;
  const check = normalizeCheck(answer);
  if (check.ok || models) check.modelCount = models?.length ?? 0;
  // A refusal without a reason still has to say something.
  if (!check.ok && !check.error) check.error = { code: 'UNKNOWN', message: '' };
  return { ...check, models: models ?? [] };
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

/** Saves the settings and hands the team to the model; answers the settings as they now apply. */
export async function saveModelSettings(
  address: string,
  input: ModelSettingsInput,
): Promise<ModelSettings | null> {
  const answer = await apiRequest(address, '/workspace/model', {
    method: 'PUT',
    json: withoutUnset({ ...input }),
  });
  return normalizeModelSettings(answer);
}

/** Hands the team back to the simulated team; the server drops the stored key. */
export async function returnToSimulatedTeam(address: string): Promise<ModelSettings | null> {
  return normalizeModelSettings(
    await apiRequest(address, '/workspace/model', { method: 'DELETE' }),
  );
}

/** Checks a model server: the saved one, or the address, model and key given (not saved). */
export async function testModelConnection(
  address: string,
  input: ModelCheckInput = {},
): Promise<ModelConnectionTest> {
  const answer = await apiRequest(address, '/workspace/model/test', {
    method: 'POST',
    json: withoutUnset({ ...input }),
  });
  return normalizeConnectionTest(answer);
}

/** The models the saved model server offers, without repeats. */
export async function offeredModels(address: string): Promise<string[]> {
  const answer = asObject(await apiRequest(address, '/workspace/model/models'));
  const ids = asList(answer.items).map((item) => textOf(asObject(item).id).trim());
  return [...new Set(ids.filter((id) => id !== ''))];
}
