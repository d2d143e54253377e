import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import { fileURLToPath } from 'node:url';

const here = fileURLToPath(new URL('.', import.meta.url));

// The entry document lives in assets/; the client sources in client/.
export default defineConfig({
  root: `${here}assets`,
  envDir: `${here}config`,
  publicDir: `${here}assets/public`,
  base: './',
  plugins: [react()],
  server: { port: 1420, strictPort: true, fs: { allow: [here] } },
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
});
