import { defineConfig, loadEnv } from 'vite';
import react from '@vitejs/plugin-react';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const here = fileURLToPath(new URL('.', import.meta.url));

/**
 * The page policy the desktop shell serves the client with (shell/app/page-policy.txt), for the
 * development server: Vite's own inline scripts and styles carry `nonce`, and the page may reach
 * workspace servers on this machine (any port), the hosted API and Vite's live-reload socket.
 */
function developmentPolicy(nonce: string, hostedApi: string): string {
  const servers = ['http://127.0.0.1:*', 'http://localhost:*', 'ws://localhost:1420', hostedApi]
    .filter(Boolean)
    .join(' ');
  return readFileSync(`${here}shell/app/page-policy.txt`, 'utf8')
    .split('\n')
    .filter((line) => line.trim() !== '' && !line.startsWith('#'))
    .map((line) => line.replace('{servers}', servers))
    .map((line) => (/^(script|style)-src /.test(line) ? `${line} 'nonce-${nonce}'` : line))
    .join('; ');
}

// The entry document lives in assets/; the client sources in client/.
export default defineConfig(({ command, mode }) => {
  // A development page is never served to anyone else, so a fixed nonce does.
  const nonce = 'zarnu-development';
  const hostedApi = loadEnv(mode, `${here}config`, 'VITE_').VITE_ZARNU_API_BASE ?? '';
  return {
    root: `${here}assets`,
    envDir: `${here}config`,
    publicDir: `${here}assets/public`,
    base: './',
    plugins: [react()],
    ...(command === 'serve' ? { html: { cspNonce: nonce } } : {}),
    server: {
      port: 1420,
      strictPort: true,
      fs: { allow: [here] },
      headers: { 'Content-Security-Policy': developmentPolicy(nonce, hostedApi) },
    },
    build: {
      outDir: `${here}dist`,
      emptyOutDir: true,
      target: 'es2020',
      rolldownOptions: {
        treeshake: {
          // The client's modules do their work when called, never when imported (the entry aside),
          // so a module whose exports nobody uses can be left out. This keeps what only a screen or
          // drawer uses in that screen's chunk even when it is re-exported from an index the first
          // screen reads (the shared views in client/ui/). Style sheets are imported for their
          // effect and always kept.
          moduleSideEffects: [
            { test: /\.css$/, sideEffects: true },
            { test: /\/client\/main\.tsx$/, sideEffects: true },
            { test: /\/client\/.*\.tsx?$/, sideEffects: false },
          ],
        },
      },
    },
  };
});
