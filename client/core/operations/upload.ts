// Upload of a file picked or dropped inside the client.
import { normalizeArtifact } from '../normalize';
import type { OutputArtifact } from '../records';
import {
  AuthRequiredError,
  clearAuthTokens,
  ensureLocalQaSession,
  isLocalBackend,
  normalizeBackendUrl,
  readAuthToken,
  readCsrfToken,
  removeTokensQuietly,
} from '../transport';
import { asObject, isObject, textOf } from '../values';

/** A file picked or dropped inside the client: a File, or content with a name. */
export type UploadFile = File | { content: Blob | string; name: string };

export interface UploadTargets {
  projectId: string;
  sessionId?: string | null;
  taskId?: string | null;
}

export interface UploadArtifactResult {
  ok: true;
  fileId: string;
  url: string;
  name: string;
  artifact: OutputArtifact;
}

async function readBody(response: Response): Promise<unknown> {
  try {
    const text = await response.text();
    return text.trim() === '' ? null : (JSON.parse(text) as unknown);
  } catch {
    return null;
  }
}

export async function uploadArtifactFile(
  address: string,
  file: UploadFile,
  targets: UploadTargets,
  allowReauth = true,
): Promise<UploadArtifactResult> {
  const base = normalizeBackendUrl(address);
  if (allowReauth) await ensureLocalQaSession(base);

  const form = new FormData();
  if ('content' in file) {
    const blob = typeof file.content === 'string' ? new Blob([file.content]) : file.content;
    form.append('file', blob, file.name);
  } else {
    form.append('file', file, file.name);
  }
  form.append('projectId', textOf(targets.projectId));
  if (targets.sessionId != null) form.append('sessionId', targets.sessionId);
  if (targets.taskId != null) form.append('taskId', targets.taskId);
  form.append('role', 'INPUT');

  const headers: Record<string, string> = {};
  const token = readAuthToken();
  if (token) headers.Authorization = `Bearer ${token}`;
  const csrf = readCsrfToken();
  if (csrf) headers['X-CSRF-Token'] = csrf;

  const response = await fetch(`${base}/workspace/artifacts/upload`, {
    method: 'POST',
    headers,
    body: form,
    credentials: 'include',
  });
  const body = await readBody(response);
  const bodyObject = asObject(body);
  const data = bodyObject.data !== undefined && bodyObject.data !== null ? bodyObject.data : body;

  if (response.status === 401 && allowReauth) {
    if (isLocalBackend(base)) {
      // Quietly drop the rejected tokens; the automatic sign-in announces the new ones.
      removeTokensQuietly();
      await ensureLocalQaSession(base);
      return uploadArtifactFile(address, file, targets, false);
    }
    clearAuthTokens();
    throw new AuthRequiredError();
  }
  const ok = response.status >= 200 && response.status <= 299;
  if (!ok || textOf(asObject(data).id) === '') {
    const err = bodyObject.error;
    let message = `UPLOAD_FAILED_${response.status}`;
    if (typeof err === 'string') message = err;
    else if (isObject(err) && typeof err.message === 'string') message = err.message;
    throw new Error(message);
  }
  const artifact = normalizeArtifact(address, data, targets.sessionId || '');
  return {
    ok: true,
    fileId: artifact.id,
    url: artifact.downloadUrl,
    name: artifact.title,
    artifact,
  };
}
