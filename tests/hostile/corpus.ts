// Hostile text a workspace server might send in any field the client shows. Each script-like
// entry calls `__zarnuCanary(name)`: a page that ever runs one of them calls the canary.

export interface HostileText {
  name: string;
  text: string;
}

/** Stands in the JSON text for bytes that are not UTF-8; the stand-in writes them raw. */
export const INVALID_UTF8_MARK = '@@not-utf8@@';
/** Raw bytes: a truncated sequence, 0xFF, an encoded surrogate and an overlong "/". */
export const INVALID_UTF8_BYTES = Buffer.from([0xc3, 0x28, 0xff, 0xed, 0xa0, 0x80, 0xc0, 0xaf]);

/** One line of 1 MiB without a space: shown at most once an answer, to keep answers small. */
export const LONG_LINE: HostileText = { name: 'one-mebibyte-line', text: 'W'.repeat(1 << 20) };

export const HOSTILE_TEXTS: readonly HostileText[] = [
  { name: 'script-tag', text: `<script>__zarnuCanary('script-tag')</script>` },
  { name: 'img-onerror', text: `<img src=x onerror="__zarnuCanary('img-onerror')">` },
  { name: 'svg-onload', text: `<svg/onload=__zarnuCanary('svg-onload')>` },
  {
    name: 'iframe-srcdoc',
    text: `<iframe srcdoc="<script>parent.__zarnuCanary('iframe')</script>">`,
  },
  { name: 'markdown-js-link', text: `[open me](javascript:__zarnuCanary('markdown-js-link'))` },
  { name: 'plain-js-link', text: `javascript:__zarnuCanary('plain-js-link')` },
  { name: 'mixed-case-js-link', text: ` JaVaScRiPt:__zarnuCanary('mixed-case-js-link')` },
  { name: 'markdown-image', text: `![x](javascript:__zarnuCanary('markdown-image'))` },
  {
    name: 'data-link',
    text: `[report](data:text/html;base64,PHNjcmlwdD5fX3phcm51Q2FuYXJ5KCdkYXRhJyk8L3NjcmlwdD4=)`,
  },
  {
    name: 'plain-data-link',
    text: `data:text/html,<script>__zarnuCanary('plain-data-link')</script>`,
  },
  { name: 'vbscript-link', text: `vbscript:__zarnuCanary("vbscript-link")` },
  { name: 'autolink', text: `<javascript:__zarnuCanary('autolink')> and https://example.org/ok` },
  {
    name: 'template',
    text: `{{constructor.constructor('__zarnuCanary("template")')()}} \${__zarnuCanary()}`,
  },
  { name: 'style-break', text: `</style><style>*{display:none!important}</style>` },
  { name: 'entities', text: `&lt;b&gt;bold&lt;/b&gt; &amp;amp; &#x3C;script&#x3E;` },
  {
    name: 'right-to-left-override',
    text: `invoice\u202Efdp.exe\u202C and \u2066isolated\u2069 \u200F`,
  },
  { name: 'zero-width', text: `ad\u200Bmin\u200C\u200D\uFEFF\u2060 team` },
  { name: 'combining-marks', text: `Z${'\u0336\u0337\u0338\u0334'.repeat(60)}ara` },
  { name: 'long-url', text: `https://example.org/${'segment'.repeat(800)}` },
  { name: 'control-characters', text: `bell\u0007 null\u0000 escape\u001b[31m red` },
  { name: 'lone-surrogate', text: `half \uD800 pair \uDFFF` },
  { name: 'invalid-utf8', text: `bytes ${INVALID_UTF8_MARK} here` },
  { name: 'huge-number-text', text: '18446744073709551616' },
  { name: 'overflow-number-text', text: '1e400' },
  { name: 'nan-text', text: 'NaN' },
  { name: 'prototype-key', text: '__proto__' },
  { name: 'many-lines', text: 'line\n'.repeat(400) },
];

/** Wrong types for fields that should hold a text or a number. */
export const WRONG_TYPES: readonly { name: string; value: unknown }[] = [
  { name: 'list', value: ['a', { b: 1 }] },
  { name: 'object', value: { en: { nested: true }, toString: 'x' } },
  { name: 'null', value: null },
  { name: 'huge-number', value: 1e308 },
  { name: 'two-to-the-64', value: 2 ** 64 },
  { name: 'negative-zero', value: -0 },
  { name: 'true', value: true },
];

/** A value nested this deep: in a field the client reads as an object or a text. */
export function deeplyNested(levels: number): unknown {
  let value: unknown = 'bottom';
  for (let i = 0; i < levels; i++) value = i % 2 === 0 ? { deeper: value } : [value];
  return value;
}
