// Helpers shared by the chats end-to-end suites: a signed-in API client for preparing the
// workspace, and small waits phrased in what the user sees.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { expect } from 'vitest';

const envFile = fileURLToPath(new URL('../../config/.env', import.meta.url));

function buildSetting(name: string): string {
  const fromEnv = process.env[name];
  if (fromEnv) return fromEnv;
  const line = readFileSync(envFile, 'utf8')
    .split('\n')
    .find((l) => l.startsWith(`${name}=`));
  return line ? line.slice(name.length + 1).trim() : '';
}

export interface WorkspaceClient {
  call<T = unknown>(method: string, path: string, body?: unknown): Promise<T>;
}

/** Signs in as the developer account the client itself uses against a local server. */
export async function signInAsDeveloper(serverUrl: string): Promise<WorkspaceClient> {
  const login = await fetch(`${serverUrl}/auth/login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({
      phone: buildSetting('VITE_ZARNU_QA_PHONE'),
      code: buildSetting('VITE_ZARNU_QA_CODE'),
      acceptTerms: true,
    }),
  });
  const tokens = ((await login.json()) as { data: { token: string; csrfToken: string } }).data;
  return {
    async call<T>(method: string, path: string, body?: unknown): Promise<T> {
      const response = await fetch(`${serverUrl}${path}`, {
        method,
        headers: {
          Authorization: `Bearer ${tokens.token}`,
          'X-CSRF-Token': tokens.csrfToken,
          ...(body === undefined ? {} : { 'Content-Type': 'application/json' }),
        },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      const parsed = (await response.json()) as { data?: T };
      if (!response.ok)
        throw new Error(`${method} ${path}: ${response.status} ${JSON.stringify(parsed)}`);
      return parsed.data as T;
    },
  };
}

export interface ServerSession {
  id: string;
  projectId: string;
  title: string;
}

export async function listSessions(api: WorkspaceClient): Promise<ServerSession[]> {
  const page = await api.call<{ items: ServerSession[] }>('GET', '/workspace/sessions?limit=80');
  return page.items;
}

/** The message entries of the open chat, as role and text. */
export async function messageEntries(page: Page): Promise<{ role: string; text: string }[]> {
  return page
    .getByTestId('native-chat-message')
    .evaluateAll((nodes) =>
      nodes.map((n) => ({ role: n.getAttribute('data-role') ?? '', text: n.textContent ?? '' })),
    );
}

/** Resolves with the body of the next chat task the client creates. */
export function nextTaskRequest(page: Page): Promise<Record<string, unknown>> {
  return page
    .waitForRequest(
      (req) => req.method() === 'POST' && new URL(req.url()).pathname === '/workspace/tasks',
    )
    .then((req) => req.postDataJSON() as Record<string, unknown>);
}

/** `expect.poll` with the suite's limits (tests/e2e/vitest.config.ts), or a longer `timeout`. */
export function eventually<T>(probe: () => T | Promise<T>, options: { timeout?: number } = {}) {
  return expect.poll(probe, { timeout: options.timeout });
}
