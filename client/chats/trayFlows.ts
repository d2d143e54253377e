// The ways an item reaches the tray from the attach bar: chosen or dropped files, screenshots, links and notes.
import type { DroppedItem, Locale } from '../core';
import type { WorkspaceHome } from './api';
import { classifyLinkOrNote, itemKindForMime, pluralCount } from './trayRules';

export interface TrayDeps {
  locale: Locale;
  backendUrl: string;
  currentProjectId: string | null;
  currentSessionId: string | null;
  addItem(item: DroppedItem): void;
  updateItem(id: string, patch: Partial<DroppedItem>): void;
  makeId(): string;
  now(): Date;
  announce(message: string): void;
  invalidateArtifacts(): void;
  workspaceHome(url: string): Promise<WorkspaceHome>;
}

export interface UploadDeps extends TrayDeps {
  uploadFile(
    file: File,
    projectId: string,
    sessionId: string | undefined,
  ): Promise<{ fileId: string }>;
}

export interface ScreenshotDeps extends TrayDeps {
  capture(): Promise<{ local_path?: string; name?: string; mime?: string; size?: number }>;
  uploadPaths(paths: string[], projectId: string): Promise<{ server_id: string | null }[]>;
  toast(tone: 'info' | 'error', text: string): void;
}

const pick = (locale: Locale, en: string, zh: string) => (locale === 'zh' ? zh : en);

function messageOf(error: unknown, fallback: string): string {
  if (error instanceof Error) return error.message || fallback;
  if (typeof error === 'string' && error) return error;
  return fallback;
}

/** The current project, else the project of the current chat, else the first project. */
export async function findUploadProject(deps: TrayDeps): Promise<string> {
  if (deps.currentProjectId) return deps.currentProjectId;
  const home = await deps.workspaceHome(deps.backendUrl);
  const ofChat = home.sessions.find((s) => s.id === deps.currentSessionId)?.projectId;
  const projectId = ofChat || home.projects[0]?.id;
  if (!projectId) throw new Error('PROJECT_REQUIRED_FOR_UPLOAD');
  return projectId;
}

function baseItem(deps: TrayDeps): Pick<DroppedItem, 'id' | 'uploadedAt'> & { sessionId?: string } {
  const item: Pick<DroppedItem, 'id' | 'uploadedAt'> & { sessionId?: string } = {
    id: deps.makeId(),
    uploadedAt: deps.now().toISOString(),
  };
  if (deps.currentSessionId) item.sessionId = deps.currentSessionId;
  return item;
}

/**
 * Uploads a batch at once. One failure marks the whole batch failed (uploaded items keep their server id); an upload
 * still running that succeeds afterwards marks its own item uploaded again.
 */
export async function uploadFiles(files: readonly File[], deps: UploadDeps): Promise<void> {
  if (files.length === 0) return;
  const { locale } = deps;
  deps.announce(
    pick(
      locale,
      pluralCount(files.length, 'Uploading {n} attachment', 'Uploading {n} attachments'),
      `正在上传 ${files.length} 个附件`,
    ),
  );
  const items = files.map((file) => {
    const item: DroppedItem = {
      ...baseItem(deps),
      kind: itemKindForMime(file.type),
      name: file.name,
      size: file.size,
      status: 'uploading',
    };
    if (file.type) item.mime = file.type;
    deps.addItem(item);
    return item;
  });
  let failed = false;
  const failBatch = (error: unknown) => {
    if (failed) return;
    failed = true;
    const message = messageOf(error, 'upload failed');
    for (const item of items) deps.updateItem(item.id, { status: 'failed', error: message });
    deps.announce(pick(locale, 'Attachment upload failed', '附件上传失败'));
  };
  let projectId: string;
  try {
    projectId = await findUploadProject(deps);
  } catch (error) {
    failBatch(error);
    return;
  }
  const sessionId = deps.currentSessionId ?? undefined;
  try {
    await Promise.all(
      files.map((file, index) =>
        deps.uploadFile(file, projectId, sessionId).then((result) => {
          deps.updateItem(items[index].id, {
            status: 'uploaded',
            serverId: result.fileId,
            error: undefined,
          });
        }),
      ),
    );
  } catch (error) {
    failBatch(error);
    return;
  }
  deps.invalidateArtifacts();
  deps.announce(
    pick(
      locale,
      pluralCount(files.length, 'Added {n} attachment', 'Added {n} attachments'),
      `已添加 ${files.length} 个附件`,
    ),
  );
}

export async function captureScreenshotItem(deps: ScreenshotDeps): Promise<void> {
  const { locale } = deps;
  deps.announce(pick(locale, 'Select a screenshot region', '请选择截图区域'));
  let itemId: string | null = null;
  try {
    const shot = await deps.capture();
    if (!shot || !shot.local_path) throw new Error('SCREENSHOT_PATH_MISSING');
    const item: DroppedItem = {
      ...baseItem(deps),
      kind: 'screenshot',
      name: shot.name || 'screenshot.png',
      mime: shot.mime || 'image/png',
      localPath: shot.local_path,
      status: 'uploading',
    };
    if (typeof shot.size === 'number') item.size = shot.size;
    deps.addItem(item);
    itemId = item.id;
    const projectId = await findUploadProject(deps);
    const results = await deps.uploadPaths([shot.local_path], projectId);
    const serverId = results[0]?.server_id;
    // An answer without a stored file is a failed upload, not a success without an id.
    if (!serverId) throw new Error('upload failed: no file stored');
    deps.updateItem(item.id, { status: 'uploaded', serverId });
    deps.invalidateArtifacts();
    deps.announce(pick(locale, 'Screenshot added', '截图已添加'));
  } catch (error) {
    const message = screenshotFailureText(messageOf(error, String(error)));
    if (/cancel/iu.test(message)) {
      deps.toast('info', pick(locale, 'Screenshot cancelled', '已取消截图'));
    } else if (/no screenshot service/iu.test(message)) {
      deps.toast(
        'error',
        pick(
          locale,
          'No screenshot service is available on this desktop.',
          '这个桌面没有可用的截图服务。',
        ),
      );
    } else {
      deps.toast('error', pick(locale, `Screenshot failed: ${message}`, `截图失败: ${message}`));
    }
    if (itemId) deps.updateItem(itemId, { status: 'failed', error: message });
  }
}

/** The shell's failure without its step name, which "Screenshot failed:" already says. */
function screenshotFailureText(message: string): string {
  return message.replace(/^screenshot:\s*/u, '') || message;
}

export function addLinkOrNote(
  text: string,
  deps: Pick<TrayDeps, 'locale' | 'currentSessionId' | 'addItem' | 'makeId' | 'now' | 'announce'>,
): boolean {
  const classified = classifyLinkOrNote(text);
  if (!classified) return false;
  const item: DroppedItem = {
    ...baseItem(deps as TrayDeps),
    kind: classified.kind,
    name: classified.name,
    status: 'uploaded',
  };
  deps.addItem(item);
  deps.announce(pick(deps.locale, 'Added to dropped items', '已添加到附件暂存盘'));
  return true;
}
