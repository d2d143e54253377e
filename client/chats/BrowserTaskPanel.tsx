import { useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { cacheFamily, cacheKeys, localText, openExternal, useAppStore } from '../core';
import { useToast } from '../ui';
import { chatsApi } from './api';
import { chatDepsNow } from './chatDeps';
import { launchBrowserTask, writeBackBrowserResult, type BrowserTaskDeps } from './browserTaskFlow';
import {
  afterWriteBack,
  hasBrowserResult,
  type BrowserLaunchMode,
  type BrowserResultStatus,
  type BrowserTaskFields,
} from './browserTaskRules';
import './BrowserTaskPanel.css';

interface Props {
  /** Kept by the composer, so closing and reopening the panel loses nothing. */
  fields: BrowserTaskFields;
  onChange(update: (fields: BrowserTaskFields) => BrowserTaskFields): void;
  onClose(): void;
  /** A check was handed to the team. */
  onLaunched(): void;
}

function currentDeps(): BrowserTaskDeps {
  return {
    ...chatDepsNow(),
    postToolResult: (url, sessionId, result) =>
      chatsApi.postSessionToolResult(url, sessionId, result),
    openPage: (url) => openExternal(url),
  };
}

/** Hands a web page to the team for a browser check and writes a check's result back. */
export function BrowserTaskPanel({ fields, onChange, onClose, onLaunched }: Props) {
  const locale = useAppStore((s) => s.locale);
  const toast = useToast();
  const queryClient = useQueryClient();
  const [writing, setWriting] = useState(false);
  const t = (en: string, zh: string) => localText(en, zh, locale);

  const bound = { fields, onChange };

  const refreshChat = (backendUrl: string, sessionId: string) => {
    void queryClient.invalidateQueries({ queryKey: cacheKeys.chatDetail(backendUrl, sessionId) });
    void queryClient.invalidateQueries({ queryKey: cacheKeys.chatTasks(backendUrl, sessionId) });
  };

  const launch = async (mode: BrowserLaunchMode) => {
    const deps = currentDeps();
    try {
      const sessionId = await launchBrowserTask(fields, mode, window.location.href, deps);
      refreshChat(deps.backendUrl, sessionId);
      onLaunched();
      toast.success(
        mode === 'visible'
          ? localText('Visible browser task queued', '已打开浏览器并交办', deps.locale)
          : localText('AI browser collection queued', '已交给 AI 浏览器采集', deps.locale),
      );
    } catch {
      // A launch that did not reach the team changes nothing and says nothing.
    }
  };

  const writeBack = async (status: BrowserResultStatus) => {
    if (writing) return;
    const deps = currentDeps();
    if (!hasBrowserResult(fields)) {
      toast.warn(
        localText(
          'Add a finding or failure reason first',
          '先写一句检查结论或失败原因',
          deps.locale,
        ),
      );
      return;
    }
    setWriting(true);
    try {
      const sessionId = await writeBackBrowserResult(fields, status, deps);
      if (sessionId === null) return;
      refreshChat(deps.backendUrl, sessionId);
      void queryClient.invalidateQueries({ queryKey: cacheFamily('native-artifacts') });
      onChange(afterWriteBack);
      toast.success(localText('Browser result written back', '浏览器结果已写回 IM', deps.locale));
    } catch {
      toast.error(
        localText('Could not write browser result back', '写回失败，请稍后再试', deps.locale),
      );
    } finally {
      setWriting(false);
    }
  };

  const failing = fields.failure.trim() !== '';

  return (
    <section
      className="zc-browser"
      data-testid="composer-browser-panel"
      aria-label={t('Browser task', '浏览器任务')}
    >
      <header className="zc-browser-head">
        <div>
          <h3 className="zc-browser-title">{t('Browser task', '浏览器任务')}</h3>
          <p className="zc-browser-sub">
            {t(
              'Run a visible check, or ask AI to collect in the background.',
              '可见检查，或交给 AI 后台采集。',
            )}
          </p>
        </div>
        <button
          type="button"
          className="zc-browser-close"
          data-testid="browser-launch-close"
          aria-label={t('Close browser task', '关闭浏览器任务')}
          onClick={onClose}
        >
          ×
        </button>
      </header>
      <div className="zc-browser-pair">
        <PanelField
          {...bound}
          name="url"
          testId="browser-launch-url"
          placeholder={t('URL, defaults to current client page', '输入网址，默认当前客户端页面')}
          label={t('Page address', '页面网址')}
        />
        <PanelField
          {...bound}
          name="instruction"
          testId="browser-launch-instruction"
          placeholder={t('What to verify or collect', '要检查或收集什么')}
          label={t('Instruction', '检查要求')}
        />
      </div>
      <div className="zc-browser-actions">
        <button
          type="button"
          className="z-button z-button--primary"
          data-testid="browser-launch-open-and-assign"
          onClick={() => void launch('visible')}
        >
          {t('Open visible browser', '打开可见浏览器并交办')}
        </button>
        <button
          type="button"
          className="z-button z-button--ghost"
          data-testid="browser-launch-ai-collect"
          onClick={() => void launch('collect')}
        >
          {t('Ask AI to collect', '交给 AI 浏览器采集')}
        </button>
      </div>
      <fieldset className="zc-browser-result">
        <legend className="zc-browser-legend">{t('Write back result', '写回执行结果')}</legend>
        <PanelField
          {...bound}
          name="finding"
          testId="browser-result-summary"
          rows={2}
          placeholder={t('Finding, page summary, or next step', '检查结论 / 页面摘要 / 下一步')}
          label={t('Finding', '检查结论')}
        />
        <div className="zc-browser-pair">
          <PanelField
            {...bound}
            name="sources"
            testId="browser-result-sources"
            rows={1}
            placeholder={t('Source URLs, comma or newline separated', '来源链接，可逗号或换行分隔')}
            label={t('Source URLs', '来源链接')}
          />
          <PanelField
            {...bound}
            name="screenshots"
            testId="browser-result-screenshots"
            rows={1}
            placeholder={t('Screenshot URLs, optional', '截图链接，可选')}
            label={t('Screenshot URLs', '截图链接')}
          />
        </div>
        <PanelField
          {...bound}
          name="failure"
          testId="browser-result-failure"
          placeholder={t('Failure reason, optional', '失败原因，可选')}
          label={t('Failure reason', '失败原因')}
        />
        <p className="zc-browser-hint" data-testid="browser-result-status-hint">
          {failing
            ? t(
                'This will be written as a failed run and kept in task replay.',
                '当前将按失败结果回灌，任务回看会保留原因与重试线索。',
              )
            : t(
                'Screenshots and sources sync to chat, task replay, and outputs.',
                '截图和来源会同步到消息流、任务回看和成果库。',
              )}
        </p>
        <div className="zc-browser-actions">
          <button
            type="button"
            className="z-button z-button--primary"
            data-testid="browser-result-writeback"
            disabled={writing}
            onClick={() => void writeBack('SUCCESS')}
          >
            {writing ? t('Writing...', '写回中...') : t('Write result back', '写回检查结果')}
          </button>
          <button
            type="button"
            className="z-button z-button--danger"
            data-testid="browser-result-writeback-failed"
            disabled={writing}
            onClick={() => void writeBack('FAILED')}
          >
            {t('Write failure', '写回失败原因')}
          </button>
        </div>
      </fieldset>
    </section>
  );
}

interface FieldProps {
  name: keyof BrowserTaskFields;
  testId: string;
  placeholder: string;
  label: string;
  /** A text area of this many lines; a one-line field without. */
  rows?: number;
  fields: BrowserTaskFields;
  onChange(update: (fields: BrowserTaskFields) => BrowserTaskFields): void;
}

function PanelField({ name, testId, placeholder, label, rows, fields, onChange }: FieldProps) {
  const common = {
    className: 'z-input',
    'data-testid': testId,
    value: fields[name],
    placeholder,
    'aria-label': label,
  };
  const change = (value: string) => onChange((f) => ({ ...f, [name]: value }));
  return rows ? (
    <textarea {...common} rows={rows} onChange={(e) => change(e.target.value)} />
  ) : (
    <input {...common} onChange={(e) => change(e.target.value)} />
  );
}
