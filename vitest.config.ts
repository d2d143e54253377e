import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import { fileURLToPath } from 'node:url';

const here = fileURLToPath(new URL('.', import.meta.url));

export default defineConfig({
  plugins: [react()],
  envDir: `${here}config`,
  test: {
    root: here,
    include: ['client/**/*.test.{ts,tsx}'],
    environment: 'node',
  },
});
