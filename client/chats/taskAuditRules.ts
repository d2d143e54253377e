// Rules of the task audit drawer: which trace is a browser run and what its receipt says,
// the writeback tiles, and the texts handed to the composer to carry on from a task.
import type { Locale, TaskAudit, TaskTrace, WorkspaceTask } from '../core';
import { asObject, firstChars, firstText, isObject, localText, textOf } from '../core';

const BROWSER_QA = /browser[_\-\s]?qa/;
export const BROWSER_SERVICE = 'zarnu-browser-service';

export function isBrowserTrace(trace: TaskTrace): boolean {
  if (trace.toolName === BROWSER_SERVICE) return true;
  const meta = asObject(trace.metadata);
  if (meta.browserService === true) return true;
  const kind = textOf(meta.workPackageKind) || textOf(meta.kind);
  if (kind.toLowerCase() === 'browser_qa') return true;
  const words = `${trace.title ?? ''} ${trace.content}`.toLowerCase();
  return BROWSER_QA.test(words) || words.includes('浏览器');
}

/** The records a browser field is looked up in, in order. */
function receiptRecords(trace: TaskTrace): Record<string, unknown>[] {
  const meta = asObject(trace.metadata);
  const records = [meta];
  if (isObject(meta.browserReceipt)) records.push(meta.browserReceipt);
  if (isObject(meta.result)) records.push(meta.result);
  return records;
}

function singleField(records: Record<string, unknown>[], ...keys: string[]): string {
  for (const record of records) {
    const found = firstText(record, ...keys);
    if (found !== '') return found;
  }
  return '';
}

const LIST_LIMIT = 6;

function listField(records: Record<string, unknown>[], ...keys: string[]): string[] {
  const found: string[] = [];
  const take = (value: unknown) => {
    if (typeof value !== 'string') return;
    const item = value.trim();
    if (item !== '' && !found.includes(item)) found.push(item);
  };
  for (const record of records) {
    for (const key of keys) {
      const value = record[key];
      if (Array.isArray(value)) value.forEach(take);
      else take(value);
    }
  }
  return found.slice(0, LIST_LIMIT);
}

export interface BrowserDetail {
  pageUrl: string;
  outcome: string;
  failureReason: string;
  toolName: string;
  sources: string[];
  screenshots: string[];
}

/** What the task's last browser run reports; null when the task had none. */
export function browserDetail(audit: TaskAudit): BrowserDetail | null {
  const runs = audit.traces.filter(isBrowserTrace);
  const trace = runs[runs.length - 1];
  if (!trace) return null;
  const records = receiptRecords(trace);
  return {
    pageUrl: singleField(records, 'targetUrl', 'url', 'pageUrl', 'entry'),
    outcome: singleField(records, 'status', 'result', 'outcome') || audit.task.status,
    failureReason: singleField(records, 'failureReason', 'errorMessage', 'reason'),
    toolName: trace.toolName || BROWSER_SERVICE,
    sources: listField(records, 'sources', 'sourceUrls', 'urls'),
    screenshots: listField(records, 'screenshots', 'screenshotUrls', 'screenshotUrl'),
  };
}

export interface WritebackTiles {
  steps: number;
  tools: number;
  sources: number;
  outputs: number;
}

export function writebackTiles(audit: TaskAudit, browser: BrowserDetail | null): WritebackTiles {
  return {
    steps: audit.traces.length,
    tools: audit.summary.toolCallsCount,
    sources: browser ? browser.sources.length + browser.screenshots.length : 0,
    outputs: audit.task.outputText ? 1 : 0,
  };
}

function isToolTrace(trace: TaskTrace): boolean {
  return trace.type === 'TOOL_RESULT' || trace.type === 'TOOL_ERROR' || !!trace.toolName;
}

/** The text a task leaves to carry on from: its last tool result, else its output, input or title. */
export function taskResultText(task: WorkspaceTask, traces: readonly TaskTrace[]): string {
  const tools = traces.filter(isToolTrace);
  const last = tools[tools.length - 1] as TaskTrace | undefined;
  return last?.content.trim() || task.outputText || task.inputText || task.title || '';
}

const CONTINUE_LIMIT = 900;

export function continuePrefill(audit: TaskAudit, locale: Locale): string {
  const result = firstChars(taskResultText(audit.task, audit.traces), CONTINUE_LIMIT);
  return localText(
    `Continue from this task result:\n${result}`,
    `基于这条任务结果继续推进：\n${result}`,
    locale,
  );
}

export function continueQaPrefill(detail: BrowserDetail, locale: Locale): string {
  const t = (en: string, zh: string) => localText(en, zh, locale);
  let text = t(
    '/browser_qa Continue the browser QA task. Verify access, key actions, screenshots, sources, and result.',
    '/browser_qa 继续检查刚才这条浏览器任务，补齐页面访问、关键动作、截图、来源和结果。',
  );
  if (detail.pageUrl) text += `\n${t('Page', '页面')}: ${detail.pageUrl}`;
  if (detail.failureReason)
    text += `\n${t('Previous failure', '上次失败原因')}: ${detail.failureReason}`;
  return text;
}
