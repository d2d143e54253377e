// The client script the entry document loads before any screen of its own: the scripts that
// index.html names (module entry, preloads) and every module they import statically, each
// Brotli-compressed at the quality the shell embeds with. Screens loaded by route (dynamic
// import()) are not counted. Prints one line:
//   first-screen client JS: N KB Brotli (M files, R KB raw; target <= 150 KB)
//   node bench/first-screen/first_screen_js.mjs [DIST_DIR]
import { readFileSync } from 'node:fs';
import { dirname, join, normalize, relative } from 'node:path';
import { brotliCompressSync, constants } from 'node:zlib';

const BUDGET_KB = 150;
const dist = process.argv[2] ?? 'dist';

const html = readFileSync(join(dist, 'index.html'), 'utf8');
const fromHtml = [
  ...html.matchAll(/<script\b[^>]*\bsrc="([^"]+\.js)"/g),
  ...html.matchAll(/<link\b[^>]*\brel="modulepreload"[^>]*\bhref="([^"]+\.js)"/g),
].map((m) => m[1]);

// Static imports only: `import "./x.js"`, `import {a} from "./x.js"`, `export * from "./x.js"`.
// A dynamic `import("./x.js")` has a parenthesis before the quote and does not match.
const STATIC_IMPORT = /(?:\bimport|\bfrom)\s*["'](\.{1,2}\/[^"']+\.js)["']/g;

const seen = new Set();
const pending = fromHtml
  .filter((src) => !/^[a-z]+:/i.test(src))
  .map((src) => normalize(join(dist, src)));
while (pending.length > 0) {
  const file = pending.pop();
  if (seen.has(file)) continue;
  seen.add(file);
  const code = readFileSync(file, 'utf8');
  for (const m of code.matchAll(STATIC_IMPORT)) pending.push(normalize(join(dirname(file), m[1])));
}

let raw = 0;
let compressed = 0;
for (const file of seen) {
  const bytes = readFileSync(file);
  raw += bytes.length;
  compressed += brotliCompressSync(bytes, {
    params: { [constants.BROTLI_PARAM_QUALITY]: constants.BROTLI_MAX_QUALITY },
  }).length;
}
const kb = (n) => (n / 1024).toFixed(1);
const files = [...seen].map((f) => relative(dist, f)).join(', ');
console.log(
  `first-screen client JS: ${kb(compressed)} KB Brotli (${seen.size} files, ${kb(raw)} KB raw; ` +
    `target <= ${BUDGET_KB} KB): ${files}`,
);
