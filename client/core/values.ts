// Small readers for loosely shaped server JSON. "Empty" means absent, null, false, 0 or "".

export type Json = unknown;
export type JsonObject = Record<string, unknown>;

export function isEmpty(value: unknown): boolean {
  return value === undefined || value === null || value === false || value === 0 || value === '';
}

export function isObject(value: unknown): value is JsonObject {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** The value when it is a JSON object, else an empty object. */
export function asObject(value: unknown): JsonObject {
  return isObject(value) ? value : {};
}

export function asList(value: unknown): unknown[] {
  return Array.isArray(value) ? value : [];
}

/** Scalars as text; anything else (objects, lists, null) as the empty text. */
export function textOf(value: unknown): string {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' || typeof value === 'boolean' || typeof value === 'bigint') {
    return String(value);
  }
  return '';
}

/** The first candidate that is not empty, as text; the fallback when there is none. */
export function textOr(fallback: string, ...candidates: unknown[]): string {
  for (const candidate of candidates) {
    if (isEmpty(candidate)) continue;
    const text = textOf(candidate);
    if (text !== '') return text;
  }
  return fallback;
}

/** Like `textOr`, but `undefined` when no candidate has a value. */
export function optionalText(...candidates: unknown[]): string | undefined {
  const text = textOr('', ...candidates);
  return text === '' ? undefined : text;
}

/** Like `textOr`, but null when no candidate has a value. */
export function nullableText(...candidates: unknown[]): string | null {
  const text = textOr('', ...candidates);
  return text === '' ? null : text;
}

/** The first member of the object, by these keys, that holds a non-blank text; trimmed. */
export function firstText(object: unknown, ...keys: string[]): string {
  if (!isObject(object)) return '';
  for (const key of keys) {
    const value = object[key];
    if (typeof value === 'string' && value.trim() !== '') return value.trim();
  }
  return '';
}

/** Upper-case text of a value; empty values give the empty text. */
export function upper(value: unknown): string {
  return isEmpty(value) ? '' : textOf(value).toUpperCase();
}

/** The first n characters (code points, so no half of a surrogate pair is left behind). */
export function firstChars(text: string, n: number): string {
  const chars = Array.from(text);
  return chars.length <= n ? text : chars.slice(0, n).join('');
}

/** A scalar converted to a number when that gives a finite one (null gives 0). */
export function finiteNumber(value: unknown): number | undefined {
  if (
    value === null ||
    typeof value === 'number' ||
    typeof value === 'string' ||
    typeof value === 'boolean'
  ) {
    const n = Number(value);
    return Number.isFinite(n) ? n : undefined;
  }
  return undefined;
}

export function nowIso(): string {
  return new Date().toISOString();
}

/** A list of texts from a loosely kept record: each element as trimmed text, blank ones dropped;
 * anything but a list is an empty list. */
export function cleanTextList(value: unknown): string[] {
  return asList(value)
    .map((item) => textOf(item).trim())
    .filter((item) => item !== '');
}
