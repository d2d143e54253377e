// Rules of the browser task panel: the "/browser_qa" message of a launch and the receipt that a
// write-back posts as a tool result.
import type { Locale } from '../core';

export interface BrowserTaskFields {
  url: string;
  instruction: string;
  finding: string;
  sources: string;
  screenshots: string;
  failure: string;
}

export const emptyBrowserTaskFields: BrowserTaskFields = {
  url: '',
  instruction: '',
  finding: '',
  sources: '',
  screenshots: '',
  failure: '',
};

/** The fields a successful write-back empties; the page address and the instruction stay. */
export function afterWriteBack(fields: BrowserTaskFields): BrowserTaskFields {
  return { ...fields, finding: '', sources: '', screenshots: '', failure: '' };
}

export type BrowserLaunchMode = 'visible' | 'collect';
export type BrowserResultStatus = 'SUCCESS' | 'FAILED';

/** Addresses separated by commas or line breaks, trimmed, empty pieces dropped, order kept. */
export function parseAddressList(text: string): string[] {
  return text
    .split(/[\r\n,]+/u)
    .map((piece) => piece.trim())
    .filter((piece) => piece !== '');
}

export interface BrowserLaunch {
  /** The page the check is about: the address field, else the client's own page. */
  page: string;
  text: string;
  requireConfirmation: boolean;
}

export function browserLaunch(
  fields: BrowserTaskFields,
  mode: BrowserLaunchMode,
  ownPage: string,
  locale: Locale,
): BrowserLaunch {
  const page = fields.url.trim() || ownPage;
  const zh = locale === 'zh';
  const instruction =
    fields.instruction.trim() ||
    (zh ? '检查当前页面访问、关键动作和结果' : 'Verify page access, key actions, and outcome');
  const text = zh
    ? `/browser_qa ${instruction}\n页面：${page}\n模式：${mode === 'visible' ? '可见浏览器' : 'AI 后台采集'}`
    : `/browser_qa ${instruction}\nPage: ${page}\nMode: ${mode === 'visible' ? 'visible browser' : 'AI collection'}`;
  return { page, text, requireConfirmation: mode === 'visible' };
}

/** A write-back needs a finding or a failure reason. */
export function hasBrowserResult(fields: BrowserTaskFields): boolean {
  return fields.finding.trim() !== '' || fields.failure.trim() !== '';
}

/** The receipt of a check, or null when neither a finding nor a failure reason is filled in. */
export function browserReceipt(
  fields: BrowserTaskFields,
  status: BrowserResultStatus,
  locale: Locale,
): Record<string, unknown> | null {
  if (!hasBrowserResult(fields)) return null;
  const finding = fields.finding.trim();
  const failure = fields.failure.trim();
  const zh = locale === 'zh';
  const sourceUrls = parseAddressList(fields.sources);
  const targetUrl = fields.url.trim();
  const receipt: Record<string, unknown> = {
    title:
      status === 'FAILED'
        ? zh
          ? '浏览器检查失败回灌'
          : 'Browser QA failure receipt'
        : zh
          ? '浏览器检查结果回灌'
          : 'Browser QA result receipt',
    text: finding || failure,
    status,
    workPackageKind: 'browser_qa',
    toolName: 'zarnu-browser-service',
    source: 'zarnu-browser-service',
    browserService: true,
    browserMode: 'headed',
    captureMode: 'qa',
    sourceUrls,
    screenshotUrls: parseAddressList(fields.screenshots),
    sources: sourceUrls.map((url) => ({ title: url, url, summary: '' })),
  };
  if (targetUrl !== '') receipt.targetUrl = targetUrl;
  if (failure !== '') receipt.failureReason = failure;
  return receipt;
}
