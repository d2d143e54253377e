// Every screen reaches native code through these operations; each has a browser fallback so the
// same client runs unchanged outside the desktop shell.
import './bridgeGlobal';
import type { UploadEvent, ZarnuShellBridge } from './bridgeGlobal';
import type { DroppedItem } from './records';
import { readAuthToken, readCsrfToken } from './transport';

export interface PingResult {
  ok: boolean;
  status: number;
  latency_ms: number;
}

export interface UploadArgs {
  paths: string[];
  backendUrl: string;
  sessionId?: string | null;
  projectId?: string | null;
  authToken?: string | null;
  csrfToken?: string | null;
  /** One per path: each file then reports its progress and ends on its own (see UploadResult). */
  ids?: string[];
}

export interface UploadResult {
  kind: string;
  name: string;
  mime: string;
  size: number;
  server_id: string | null;
  local_path: string;
  /** With ids: the file's id, how it ended, and why when it did not upload. */
  id?: string;
  status?: 'uploaded' | 'failed' | 'cancelled';
  error?: string;
}

export type { UploadEvent } from './bridgeGlobal';

/** What `capture_screenshot` resolves with where capture exists. */
export interface ScreenshotResult {
  local_path?: string;
  name?: string;
  mime?: string;
  size?: number;
}

const OFFLINE: PingResult = { ok: false, status: 0, latency_ms: 0 };

function shellBridge(): ZarnuShellBridge | undefined {
  return typeof window !== 'undefined' ? window.__ZARNU__ : undefined;
}

/** Old Android web views cannot run the desktop bridge even if something injected it. */
export function isOldAndroidWebView(userAgent: string): boolean {
  if (!/android/i.test(userAgent)) return false;
  // WebView agents carry both "Version/4.0" and "Chrome/NN": the engine's number is Chrome's.
  const match = /Chrome\/(\d+)/.exec(userAgent) ?? /Version\/(\d+)/.exec(userAgent);
  if (!match) return true;
  return Number(match[1]) < 61;
}

function detectDesktopRuntime(): boolean {
  if (!shellBridge()) return false;
  const ua = typeof navigator !== 'undefined' ? (navigator.userAgent ?? '') : '';
  return !isOldAndroidWebView(ua);
}

// Tested once when the script loads: the shell injects its bridge before any page script.
const desktopRuntime = detectDesktopRuntime();

export function isDesktopRuntime(): boolean {
  return desktopRuntime;
}

/** The desktop shell's bridge, when the page runs in the shell. */
export function desktopBridge(): ZarnuShellBridge | undefined {
  return isDesktopRuntime() ? shellBridge() : undefined;
}

export async function invokeCommand<T = unknown>(name: string, args: object = {}): Promise<T> {
  const bridge = shellBridge();
  if (!desktopRuntime || !bridge) {
    throw new Error(`[shim] ${name} requires the desktop shell runtime`);
  }
  return (await bridge.invoke(name, args)) as T;
}

function fileNameOf(path: string): string {
  const cut = path.lastIndexOf('/');
  return cut >= 0 ? path.slice(cut + 1) : path;
}

/**
 * Uploads dropped files natively. With `ids` (one per path, unique) each file ends on its own:
 * its result says whether it was uploaded, failed or was cancelled, and its progress is told to
 * `subscribeUploadProgress` while it is sent; only a missing project fails the whole call.
 */
export async function uploadDroppedFiles(
  paths: string[],
  backendUrl: string,
  sessionId: string | null | undefined,
  projectId: string | null | undefined,
  ids?: string[],
): Promise<UploadResult[]> {
  if (!isDesktopRuntime()) {
    return paths.map((path, index) => ({
      kind: 'file',
      name: fileNameOf(path),
      mime: 'application/octet-stream',
      size: 0,
      server_id: `local_${Date.now()}`,
      local_path: path,
      ...(ids ? { id: ids[index], status: 'uploaded' as const } : {}),
    }));
  }
  const args: UploadArgs = {
    paths,
    backendUrl,
    sessionId: sessionId ?? null,
    projectId: projectId ?? null,
    authToken: readAuthToken(),
    csrfToken: readCsrfToken(),
  };
  if (ids) args.ids = ids;
  return invokeCommand<UploadResult[]>('upload_drop', { args });
}

/** Whether the shell reports the progress of uploads and can cancel single files. */
export function uploadProgressAvailable(): boolean {
  return isDesktopRuntime() && typeof shellBridge()?.onUpload === 'function';
}

/** Calls the handler with the progress of each file of the uploads that carry ids. */
export function subscribeUploadProgress(handler: (event: UploadEvent) => void): () => void {
  const bridge = shellBridge();
  if (!uploadProgressAvailable() || !bridge?.onUpload) return () => undefined;
  return bridge.onUpload(handler);
}

/** Stops one file of an upload with ids; a file that has already ended keeps its outcome. */
export async function cancelUpload(id: string): Promise<void> {
  if (!uploadProgressAvailable()) return;
  await invokeCommand('cancel_upload', { id });
}

export async function captureScreenshot(): Promise<ScreenshotResult> {
  if (!isDesktopRuntime()) throw new Error('Screenshot capture requires the desktop app');
  return invokeCommand<ScreenshotResult>('capture_screenshot');
}

const OPENABLE_SCHEMES = new Set(['http:', 'https:', 'mailto:']);

/**
 * Opens a web address outside the client. Addresses often come from server data (sources,
 * outputs, connector sign-in pages), so only web and mail addresses are handed to the system
 * opener; a file path or another program's scheme is refused.
 */
export async function openExternal(url: string): Promise<void> {
  let scheme = '';
  try {
    scheme = new URL(url).protocol;
  } catch {
    // reported below
  }
  if (!OPENABLE_SCHEMES.has(scheme))
    throw new Error(`open: refusing to open ${JSON.stringify(url)}`);
  if (!isDesktopRuntime()) {
    if (typeof window !== 'undefined') window.open(url, '_blank', 'noopener,noreferrer');
    return;
  }
  await invokeCommand('open_url', { url });
}

export async function setWindowTitle(title: string): Promise<void> {
  if (typeof document !== 'undefined') document.title = title;
  const bridge = shellBridge();
  if (isDesktopRuntime() && bridge) await bridge.setTitle(title);
}

function isPingResult(v: unknown): v is PingResult {
  if (typeof v !== 'object' || v === null) return false;
  const r = v as Record<string, unknown>;
  return (
    typeof r.ok === 'boolean' && typeof r.status === 'number' && typeof r.latency_ms === 'number'
  );
}

/** Health of the server at this address; every failure is reported as offline. */
export async function pingBackend(backendUrl: string): Promise<PingResult> {
  if (isDesktopRuntime()) {
    try {
      const result = await invokeCommand('ping_backend', { url: backendUrl });
      return isPingResult(result) ? result : { ...OFFLINE };
    } catch {
      return { ...OFFLINE };
    }
  }
  const url = `${backendUrl.replace(/\/+$/, '')}/health`;
  const started = performance.now();
  try {
    const response = await fetch(url, { method: 'GET' });
    return {
      ok: response.status >= 200 && response.status <= 299,
      status: response.status,
      latency_ms: Math.round(performance.now() - started),
    };
  } catch {
    return { ...OFFLINE };
  }
}

/** Calls the handler with the paths of each native drop on the window. */
export async function subscribeFileDrops(handler: (paths: string[]) => void): Promise<() => void> {
  const bridge = shellBridge();
  if (!isDesktopRuntime() || !bridge) return () => undefined;
  const unsubscribe = bridge.onDragDrop((event) => {
    if (event.type === 'drop') handler(event.paths);
  });
  return () => unsubscribe();
}

/** prefix, "_", time in base 36, "_", four base-36 characters. */
export function makeLocalId(prefix = 'd'): string {
  const random = Math.random().toString(36).slice(2, 6);
  return `${prefix}_${Date.now().toString(36)}_${random}`;
}

export function toDroppedItem(result: Partial<UploadResult> | null | undefined): DroppedItem {
  const r = result ?? {};
  const mime = typeof r.mime === 'string' ? r.mime : undefined;
  const item: DroppedItem = {
    id: makeLocalId('it'),
    kind: mime?.startsWith('image/') ? 'image' : 'file',
    name: typeof r.name === 'string' && r.name !== '' ? r.name : 'file',
    uploadedAt: new Date().toISOString(),
    status: 'uploaded',
  };
  if (mime !== undefined) item.mime = mime;
  if (typeof r.size === 'number') item.size = r.size;
  if (typeof r.server_id === 'string') item.serverId = r.server_id;
  if (typeof r.local_path === 'string') item.localPath = r.local_path;
  return item;
}

export const NativeBridge = {
  isDesktopRuntime,
  invokeCommand,
  uploadDroppedFiles,
  uploadProgressAvailable,
  subscribeUploadProgress,
  cancelUpload,
  captureScreenshot,
  openExternal,
  setWindowTitle,
  pingBackend,
  subscribeFileDrops,
  makeLocalId,
  toDroppedItem,
};
