// Values fixed at build time. Vite reads them from config/.env (VITE_ZARNU_*), the same file the
// local workspace server is configured from, so the QA credentials live in exactly one place.

function fromEnv(value: unknown, fallback: string): string {
  return typeof value === 'string' && value.trim() !== '' ? value.trim() : fallback;
}

const env: Record<string, unknown> =
  (import.meta as unknown as { env?: Record<string, unknown> }).env ?? {};

export interface BuildConfig {
  /** Default workspace server (hosted API). */
  readonly apiBase: string;
  /** Public web host name of the service; "www." + it maps to the API too. */
  readonly webHost: string;
  /** Public workspace page of the service. */
  readonly workspaceUrl: string;
  /** What an empty, unparsable or port-3000 local address means. */
  readonly localDevServer: string;
  /** Developer credentials for the automatic sign-in against a local server. */
  readonly qaPhone: string;
  readonly qaCode: string;
}

export const buildConfig: BuildConfig = Object.freeze({
  apiBase: fromEnv(env.VITE_ZARNU_API_BASE, 'https://api.zarnu.example'),
  webHost: fromEnv(env.VITE_ZARNU_WEB_HOST, 'zarnu.example').toLowerCase(),
  workspaceUrl: fromEnv(env.VITE_ZARNU_WORKSPACE_URL, 'https://zarnu.example/workspace'),
  localDevServer: 'http://127.0.0.1:8080',
  qaPhone: fromEnv(env.VITE_ZARNU_QA_PHONE, ''),
  qaCode: fromEnv(env.VITE_ZARNU_QA_CODE, ''),
});

export const HOSTED_API_URL = buildConfig.apiBase;
export const PUBLIC_WORKSPACE_URL = buildConfig.workspaceUrl;
export const LOCAL_DEV_SERVER_URL = buildConfig.localDevServer;
