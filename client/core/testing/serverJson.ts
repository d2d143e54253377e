// Arbitrary server JSON for property tests of the normalisers, and a small runtime check that a
// normalised record has the shape its type declares.
import fc from 'fast-check';

/** Values a hostile or careless server sends where a text, number or flag is expected. */
export const awkwardValues: readonly unknown[] = [
  null,
  -0,
  1e308,
  -1e308,
  2 ** 64,
  Number.MIN_VALUE,
  'NaN',
  'Infinity',
  '1e400',
  '',
  '   ',
  '__proto__',
  'constructor',
  'toString',
  '<img src=x onerror="__zarnuCanary()">',
  'javascript:__zarnuCanary()',
  '\u202eevil\u202c',
  '\ud800',
  [],
  {},
  [null],
  { toString: 'x', valueOf: 1 },
];

/**
 * Server records: arbitrary JSON, awkward values, the given words as values (so enum-like
 * branches are reached), and objects keyed by the member names the normalisers read.
 */
export function serverJson(keys: readonly string[], words: readonly string[] = []) {
  const memberKeys = [...keys, '__proto__', 'constructor', 'toString', 'valueOf'];
  const leaf = fc.oneof(
    fc.jsonValue({ maxDepth: 2 }),
    fc.constantFrom(...awkwardValues),
    ...(words.length > 0 ? [fc.constantFrom(...words)] : []),
  );
  return fc.letrec((tie) => ({
    node: fc.oneof(
      { depthSize: 'small', withCrossShrink: true },
      leaf,
      fc.array(tie('node'), { maxLength: 4 }),
      fc
        .array(fc.tuple(fc.constantFrom(...memberKeys), tie('node')), { maxLength: 10 })
        // As JSON.parse builds them: "__proto__" becomes an own member, not the prototype.
        .map((entries) => JSON.parse(JSON.stringify(Object.fromEntries(entries))) as unknown),
    ),
  })).node;
}

/** A check of one value: the reason it is not well-formed, or null. */
export type Shape = (value: unknown, path: string) => string | null;

const is =
  (what: string, test: (v: unknown) => boolean): Shape =>
  (v, path) =>
    test(v) ? null : `${path}: expected ${what}, got ${describe(v)}`;

function describe(v: unknown): string {
  if (Array.isArray(v)) return 'a list';
  if (typeof v === 'number') return String(v);
  return typeof v === 'string' ? JSON.stringify(v.slice(0, 40)) : typeof v;
}

export const text = is('text', (v) => typeof v === 'string');
export const count = is('a finite number', (v) => typeof v === 'number' && Number.isFinite(v));
export const flag = is('a flag', (v) => typeof v === 'boolean');
export const anything: Shape = () => null;

export function oneOf(...values: readonly unknown[]): Shape {
  return is(`one of ${values.join(', ')}`, (v) => values.includes(v));
}

export function optional(shape: Shape): Shape {
  return (v, path) => (v === undefined ? null : shape(v, path));
}

export function nullable(shape: Shape): Shape {
  return (v, path) => (v === null ? null : shape(v, path));
}

export function listOf(shape: Shape): Shape {
  return (v, path) => {
    if (!Array.isArray(v)) return `${path}: expected a list, got ${describe(v)}`;
    for (const [i, item] of v.entries()) {
      const fault = shape(item, `${path}[${i}]`);
      if (fault) return fault;
    }
    return null;
  };
}

/** An object with these members (others are allowed). */
export function record(members: Record<string, Shape>): Shape {
  return (v, path) => {
    if (typeof v !== 'object' || v === null || Array.isArray(v))
      return `${path}: expected a record, got ${describe(v)}`;
    const object = v as Record<string, unknown>;
    for (const [key, shape] of Object.entries(members)) {
      const own = Object.prototype.hasOwnProperty.call(object, key) ? object[key] : undefined;
      const fault = shape(own, `${path}.${key}`);
      if (fault) return fault;
    }
    return null;
  };
}

/** The first of the shapes that fits (a tagged union); the fault of the last otherwise. */
export function either(...shapes: Shape[]): Shape {
  return (v, path) => {
    let fault: string | null = null;
    for (const shape of shapes) {
      fault = shape(v, path);
      if (fault === null) return null;
    }
    return fault;
  };
}

/** Throws with the path of the first member that does not fit. */
export function assertShape(value: unknown, shape: Shape): void {
  const fault = shape(value, 'result');
  if (fault) throw new Error(fault);
}
