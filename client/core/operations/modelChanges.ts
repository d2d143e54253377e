// Changing the language model behind the team: saving its settings, handing the team back to the
// simulated team, checking a model server and listing the models it offers.
import { apiRequest } from '../transport';
import { asList, asObject, cleanTextList, textOf } from '../values';
import {
  normalizeCheck,
  normalizeModelSettings,
  type ModelCheck,
  type ModelSettings,
} from './model';
import { withoutUnset } from './shared';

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

export function normalizeConnectionTest(raw: unknown): ModelConnectionTest {
  const answer = asObject(raw);
  const models = Array.isArray(answer.models) ? cleanTextList(answer.models) : undefined;
  const check = normalizeCheck(answer);
  if (check.ok || models) check.modelCount = models?.length ?? 0;
  // A refusal without a reason still has to say something.
  if (!check.ok && !check.error) check.error = { code: 'UNKNOWN', message: '' };
  return { ...check, models: models ?? [] };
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
