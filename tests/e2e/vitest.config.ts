import { defineConfig } from 'vitest/config';
import { fileURLToPath } from 'node:url';

const repo = fileURLToPath(new URL('../..', import.meta.url));

// Browser and shell scenarios: one file at a time, since each starts its own servers and
// browser on a 2-core machine.
//
// The limits allow for a machine several times slower than a quiet one: a test that takes
// 20 s there still passes at 180 s, and a change the app shows within a poll cycle or two
// (5 s here) has 30 s. They bound waits for events; a passing run never sits them out.
export default defineConfig({
  test: {
    root: repo,
    include: ['tests/e2e/**/*.e2e.ts'],
    environment: 'node',
    testTimeout: 180_000,
    hookTimeout: 120_000,
    teardownTimeout: 60_000,
    fileParallelism: false,
    expect: { poll: { timeout: 30_000, interval: 100 } },
    // Each test prints its time, so the slow ones are easy to find.
    reporters: ['verbose'],
  },
});
