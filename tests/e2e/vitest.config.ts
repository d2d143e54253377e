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
    // A poll cycle of the app can take a few seconds on a busy 2-core machine.
    expect: { poll: { timeout: 15_000, interval: 100 } },
  },
});
