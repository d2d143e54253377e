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
  build: { outDir: `${here}dist`, emptyOutDir: true, target: 'es2020' },
});
