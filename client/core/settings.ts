// Settings read from the page address or storage each time they are needed (not kept in the store).
import { PUBLIC_WORKSPACE_URL } from './config';
import { readStored, StorageKeys } from './storage';

function pageSearch(search?: string): URLSearchParams {
  if (search !== undefined) return new URLSearchParams(search);
  if (typeof window !== 'undefined' && window.location) {
    return new URLSearchParams(window.location.search);
  }
  return new URLSearchParams();
}

function nonEmpty(value: string | null | undefined): string | null {
  return value != null && value !== '' ? value : null;
}

/** "web" selects the web-mode page; any other value means the native client. */
export function clientMode(search?: string): string {
  return (
    nonEmpty(pageSearch(search).get('mode')) ??
    nonEmpty(readStored(StorageKeys.clientMode)) ??
    'native'
  );
}

/** Address of the web client, with an empty path taken as the workspace page. */
export function normalizeWebImUrl(text: string | null | undefined): string {
  const trimmed = (text ?? '').trim();
  if (trimmed === '') return PUBLIC_WORKSPACE_URL;
  let url: URL;
  try {
    url = new URL(trimmed);
  } catch {
    return PUBLIC_WORKSPACE_URL;
  }
  if (url.pathname === '' || url.pathname === '/') url.pathname = '/workspace';
  return url.toString();
}

export function webImUrl(search?: string): string {
  const params = pageSearch(search);
  const chosen =
    nonEmpty(params.get('webUrl')) ??
    nonEmpty(params.get('web')) ??
    nonEmpty(readStored(StorageKeys.webImUrl)) ??
    PUBLIC_WORKSPACE_URL;
  return normalizeWebImUrl(chosen);
}

/**
 * Link to a task's audit on the web workspace. A stored address that is not absolute cannot carry
 * the parameter, so the public workspace page is used instead.
 */
export function webAuditLink(taskId: string): string {
  const stored = nonEmpty(readStored(StorageKeys.webUrl)) ?? PUBLIC_WORKSPACE_URL;
  const build = (base: string): URL => {
    let text = base;
    if (!text.includes('/workspace')) text = `${text.replace(/\/+$/, '')}/workspace`;
    const url = new URL(text);
    url.searchParams.set('audit', taskId);
    return url;
  };
  try {
    return build(stored).toString();
  } catch {
    return build(PUBLIC_WORKSPACE_URL).toString();
  }
}
