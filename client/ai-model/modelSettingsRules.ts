// The AI model form: what it starts from, what it may send, and what a save or a check asks
// the server. The typed key lives only in the form while it is open.
import type {
  ModelCheck,
  ModelCheckInput,
  ModelProblem,
  ModelSettings,
  ModelSettingsInput,
  TeamEngine,
} from '../core';

/** What happens to the stored key on saving. */
export type KeyEdit = 'keep' | 'replace' | 'clear';

export interface ModelForm {
  engine: TeamEngine;
  baseUrl: string;
  model: string;
  /** The context size as typed. */
  contextTokens: string;
  keyEdit: KeyEdit;
  /** The new key while `keyEdit` is "replace"; never filled from the server. */
  keyText: string;
}

/** A problem found before asking the server. */
export type FormProblem = 'ADDRESS_REQUIRED' | 'ADDRESS_NOT_HTTP' | 'CONTEXT_NOT_NUMBER';

export type SaveRequest =
  | { kind: 'nothing' }
  | { kind: 'invalid'; problem: FormProblem }
  | { kind: 'simulated' }
  | { kind: 'model'; input: ModelSettingsInput };

export function formOf(settings: ModelSettings): ModelForm {
  return {
    engine: settings.mode,
    baseUrl: settings.baseUrl,
    model: settings.model,
    contextTokens: settings.contextTokens === null ? '' : String(settings.contextTokens),
    // Without a stored key the field is open for one at once.
    keyEdit: settings.keySet ? 'keep' : 'replace',
    keyText: '',
  };
}

/** The key to send: "" clears the stored one, undefined keeps it (or keeps none). */
export function keyToSend(form: ModelForm): string | undefined {
  if (form.keyEdit === 'clear') return '';
  const typed = form.keyText.trim();
  return form.keyEdit === 'replace' && typed !== '' ? typed : undefined;
}

function addressProblem(text: string): FormProblem | null {
  const address = text.trim();
  if (address === '') return 'ADDRESS_REQUIRED';
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    return 'ADDRESS_NOT_HTTP';
  }
  return (url.protocol === 'http:' || url.protocol === 'https:') && url.hostname !== ''
    ? null
    : 'ADDRESS_NOT_HTTP';
}

/** The context size to send: undefined when left empty, null when it is not a whole number. */
function contextToSend(text: string): number | undefined | null {
  const typed = text.trim();
  if (typed === '') return undefined;
  return /^\d+$/.test(typed) ? Number(typed) : null;
}

/** Whether the form says anything the saved settings do not. */
export function formChanged(form: ModelForm, settings: ModelSettings): boolean {
  const saved = formOf(settings);
  if (form.engine !== saved.engine) return true;
  if (form.engine === 'simulated') return false;
  return (
    form.baseUrl.trim() !== saved.baseUrl ||
    form.model.trim() !== saved.model ||
    form.contextTokens.trim() !== saved.contextTokens ||
    keyToSend(form) !== undefined
  );
}

export function saveRequest(form: ModelForm, settings: ModelSettings): SaveRequest {
  if (form.engine === 'simulated') {
    return settings.mode === 'model' ? { kind: 'simulated' } : { kind: 'nothing' };
  }
  const problem = addressProblem(form.baseUrl);
  if (problem) return { kind: 'invalid', problem };
  const contextTokens = contextToSend(form.contextTokens);
  if (contextTokens === null) return { kind: 'invalid', problem: 'CONTEXT_NOT_NUMBER' };
  return {
    kind: 'model',
    input: {
      baseUrl: form.baseUrl.trim(),
      // Empty asks for the first model the server offers.
      model: form.model.trim(),
      apiKey: keyToSend(form),
      contextTokens,
    },
  };
}

/** The check of what the form says, saved or not; the server adds the stored key only for the stored address. */
export function checkRequest(
  form: ModelForm,
): { kind: 'invalid'; problem: FormProblem } | { kind: 'check'; input: ModelCheckInput } {
  const problem = addressProblem(form.baseUrl);
  if (problem) return { kind: 'invalid', problem };
  return {
    kind: 'check',
    input: { baseUrl: form.baseUrl.trim(), model: form.model.trim(), apiKey: keyToSend(form) },
  };
}

function isLoopbackHost(host: string): boolean {
  const name = host.toLowerCase();
  if (name === 'localhost' || name.endsWith('.localhost') || name === '[::1]') return true;
  return /^127(\.\d{1,3}){3}$/.test(name);
}

/** An http:// address on another machine: key and conversation would travel unencrypted. */
export function isPlainHttpRemote(address: string): boolean {
  try {
    const url = new URL(address.trim());
    return url.protocol === 'http:' && !isLoopbackHost(url.hostname);
  } catch {
    return false;
  }
}

/** Whether saving would send a stored key to a machine other than the one it was saved for. */
export function keyMovesToAnotherServer(form: ModelForm, settings: ModelSettings): boolean {
  if (!settings.keySet || form.keyEdit !== 'keep' || settings.baseUrl === '') return false;
  try {
    return new URL(form.baseUrl.trim()).origin !== new URL(settings.baseUrl).origin;
  } catch {
    return false;
  }
}

/**
 * The warning for the address in the form: the server's for the saved address, the same rule
 * applied here for one typed but not saved yet.
 */
export function addressWarning(form: ModelForm, settings: ModelSettings): ModelProblem | null {
  const typed = form.baseUrl.trim();
  if (typed === settings.baseUrl) return settings.warning;
  return isPlainHttpRemote(typed) ? { code: 'PLAIN_HTTP_REMOTE', message: '' } : null;
}

/** The server's last check, while it is of the address in the form. */
export function lastCheckOf(form: ModelForm, settings: ModelSettings): ModelCheck | null {
  const check = settings.lastCheck;
  return check && check.baseUrl === form.baseUrl.trim() ? check : null;
}
