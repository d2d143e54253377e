// Files dropped on the window, uploaded by the desktop shell. Where the shell reports progress,
// each file gets its tray item before the upload starts, shows how far it has got, ends on its
// own (uploaded, failed or cancelled by the user) and leaves the others going. Older shells get
// the original path: the items appear once the whole drop is uploaded.
import {
  toDroppedItem,
  type DroppedItem,
  type UploadEvent,
  type UploadProgress,
  type UploadResult,
} from '../core';

/** The tray items of uploads under way, as the progress reports reach them. */
export interface UploadingItems {
  item(id: string): DroppedItem | undefined;
  updateItem(id: string, patch: Partial<DroppedItem>): void;
  setUploadProgress(id: string, progress: UploadProgress | null): void;
}

export interface NativeDropDeps extends UploadingItems {
  sessionId: string | null;
  projectId: string | null;
  /** The shell reports progress and cancels single files. */
  progress: boolean;
  upload(paths: string[], ids?: string[]): Promise<UploadResult[]>;
  makeId(): string;
  now(): Date;
  addItem(item: DroppedItem): void;
  invalidateArtifacts(): void;
}

function fileName(path: string): string {
  return path.slice(path.lastIndexOf('/') + 1) || path;
}

function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message || 'upload failed';
  return typeof error === 'string' && error !== '' ? error : 'upload failed';
}

/** What a file's result makes of its item; null when the result says nothing usable. */
export function outcomeOf(result: Partial<UploadResult>): Partial<DroppedItem> | null {
  switch (result.status) {
    case 'uploaded': {
      const { kind, name, mime, size, serverId, localPath } = toDroppedItem(result);
      if (!serverId) return { status: 'failed', error: 'upload failed: no file stored' };
      return { kind, name, mime, size, serverId, localPath, status: 'uploaded', error: undefined };
    }
    case 'failed':
      return { status: 'failed', error: result.error || 'upload failed' };
    case 'cancelled':
      return { status: 'cancelled', error: undefined };
    default:
      return null;
  }
}

/** Puts a file's outcome into its item, once: an item no longer uploading keeps what it shows. */
function settle(id: string, patch: Partial<DroppedItem>, deps: UploadingItems): void {
  deps.setUploadProgress(id, null);
  if (deps.item(id)?.status !== 'uploading') return;
  deps.updateItem(id, patch);
}

async function uploadWhole(paths: string[], deps: NativeDropDeps): Promise<void> {
  let results: UploadResult[];
  try {
    results = await deps.upload(paths);
  } catch {
    // A drop that cannot be uploaded (no project yet) leaves the tray as it was.
    return;
  }
  for (const result of results) {
    const item = toDroppedItem(result);
    if (deps.sessionId) item.sessionId = deps.sessionId;
    else delete item.sessionId;
    deps.addItem(item);
  }
  deps.invalidateArtifacts();
}

export async function uploadNativeDrop(paths: string[], deps: NativeDropDeps): Promise<void> {
  if (paths.length === 0) return;
  // Without a project the shell refuses the whole drop before sending anything; no item then.
  if (!deps.progress || !deps.projectId) return uploadWhole(paths, deps);

  const ids = paths.map(() => deps.makeId());
  paths.forEach((path, index) => {
    const item: DroppedItem = {
      id: ids[index],
      kind: 'file',
      name: fileName(path),
      localPath: path,
      uploadedAt: deps.now().toISOString(),
      status: 'uploading',
    };
    if (deps.sessionId) item.sessionId = deps.sessionId;
    deps.addItem(item);
    deps.setUploadProgress(item.id, { sent: 0, total: 0 });
  });

  let results: UploadResult[];
  try {
    results = await deps.upload(paths, ids);
  } catch (error) {
    const failed = { status: 'failed' as const, error: messageOf(error) };
    for (const id of ids) settle(id, failed, deps);
    return;
  }
  let uploaded = false;
  results.forEach((result, index) => {
    const id = ids.includes(result.id ?? '') ? (result.id as string) : ids[index];
    if (!id) return;
    const outcome = outcomeOf(result) ?? { status: 'failed', error: 'upload failed' };
    if (outcome.status === 'uploaded') uploaded = true;
    settle(id, outcome, deps);
  });
  // A file the shell said nothing about did not upload.
  for (const id of ids) settle(id, { status: 'failed', error: 'upload failed' }, deps);
  if (uploaded) deps.invalidateArtifacts();
}

/**
 * Follows the shell's progress reports: the bytes sent of each file still uploading, and each
 * file's outcome as soon as it ends (the others may still be going).
 */
export function applyUploadEvent(event: UploadEvent, deps: UploadingItems): void {
  if (deps.item(event.id)?.status !== 'uploading') return;
  if (event.state === 'sending') {
    const sent = Number.isFinite(event.sent) ? Math.max(0, event.sent) : 0;
    const total = Number.isFinite(event.total) ? Math.max(0, event.total) : 0;
    deps.setUploadProgress(event.id, { sent, total });
    return;
  }
  const result = (event.result ?? {}) as Partial<UploadResult>;
  const outcome = outcomeOf({ ...result, status: event.state });
  if (outcome) settle(event.id, outcome, deps);
}
