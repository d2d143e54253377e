import { defineConfig } from 'vitest/config';
import { fileURLToPath } from 'node:url';

const repo = fileURLToPath(new URL('../..', import.meta.url));

// Browser and shell scenarios: one file at a time, since each starts its own servers and
// browser on a 2-core machine.
export default defineConfig({
  test: {
    root: repo,
    include: ['tests/e2e/**/*.e2e.ts'],
    environment: 'node',
    testTimeout: 90_000,
    hookTimeout: 90_000,
    fileParallelism: false,
  },
});
