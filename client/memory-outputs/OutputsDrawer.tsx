import { useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import {
  errorText,
  localText,
  openExternal,
  requestComposePrefill,
  saveArtifactToMemory,
  useAppStore,
  type OutputArtifact,
} from '../core';
import { InlineStatusBox, useToast } from '../ui';
import { useOutputs } from './queries';
import { continueText, outputMetaLine, outputSummary, outputTile } from './memoryRules';
import '../ui/styles/WorkspaceDrawerParts.css';

export function OutputsSubtitle() {
  const locale = useAppStore((s) => s.locale);
  return (
    <>{localText('Task files, uploads, and deliverables', '任务文件、上传物与交付成果', locale)}</>
  );
}

export function OutputsDrawer() {
  const locale = useAppStore((s) => s.locale);
  const url = useAppStore((s) => s.backendUrl);
  const projectId = useAppStore((s) => s.currentProjectId);
  const sessionId = useAppStore((s) => s.currentSessionId);
  const queryClient = useQueryClient();
  const toast = useToast();
  const [saving, setSaving] = useState(false);
  const read = useOutputs();
  const t = (en: string, zh: string) => localText(en, zh, locale);

  if (!sessionId && !projectId) {
    return (
      <div className="zw-drawer" data-testid="native-artifacts-drawer">
        <InlineStatusBox>
          {t(
            'Open a chat first so Zarnu can load outputs.',
            '先打开一个聊天，Zarnu 才能读取成果。',
          )}
        </InlineStatusBox>
      </div>
    );
  }

  const continueWork = (output: OutputArtifact) => {
    requestComposePrefill(continueText(output, locale));
    toast.success(t('Added to composer', '已填入输入框'));
  };

  const saveToMemory = async (output: OutputArtifact) => {
    if (!projectId || saving) return;
    setSaving(true);
    try {
      await saveArtifactToMemory(url, projectId, output);
      void queryClient.invalidateQueries({ queryKey: ['native-memory-items'] });
      void queryClient.invalidateQueries({
        queryKey: ['native-artifacts', url, sessionId, projectId],
      });
      toast.success(t('Output saved to memory', '成果已存入记忆'));
    } catch (error) {
      const e = errorText(error);
      toast.error(t(`Save failed: ${e}`, `保存失败: ${e}`));
    } finally {
      setSaving(false);
    }
  };

  const download = async (output: OutputArtifact) => {
    try {
      await openExternal(output.downloadUrl);
    } catch (error) {
      const e = errorText(error);
      toast.error(t(`Download failed: ${e}`, `下载失败: ${e}`));
    }
  };

  const outputs = read.data ?? [];

  return (
    <div className="zw-drawer" data-testid="native-artifacts-drawer">
      {read.isPending ? (
        <InlineStatusBox>{t('Loading outputs...', '正在读取成果...')}</InlineStatusBox>
      ) : read.isError && !read.data ? (
        <InlineStatusBox tone="danger">
          {t('Outputs request failed.', '成果请求失败。')}
        </InlineStatusBox>
      ) : outputs.length === 0 ? (
        <InlineStatusBox>
          {t(
            'No outputs yet. Send a task or upload a file to create one.',
            '还没有成果。发送任务或上传文件后会出现在这里。',
          )}
        </InlineStatusBox>
      ) : (
        <ul className="zw-list">
          {outputs.map((output) => {
            const summary = outputSummary(output);
            return (
              <li
                key={output.id}
                className="zw-card"
                data-testid="native-artifact-item"
                data-artifact-id={output.id}
              >
                <div className="zw-card__head">
                  <span className="zw-tile zw-tile--muted" aria-hidden="true">
                    {outputTile(output)}
                  </span>
                  <div className="zw-card__body">
                    <strong className="zw-card__title zw-clamp-2">{output.title}</strong>
                    <p className="zw-card__muted">{outputMetaLine(output)}</p>
                  </div>
                </div>
                {summary ? <p className="zw-card__text zw-clamp-3">{summary}</p> : null}
                <div className="zw-card__actions">
                  <button
                    type="button"
                    className="z-button z-button--primary zw-small"
                    onClick={() => continueWork(output)}
                    data-testid="native-artifact-continue"
                  >
                    Continue
                  </button>
                  <button
                    type="button"
                    className="z-button z-button--ghost zw-small"
                    disabled={!projectId || !!output.memoryItemId || saving}
                    onClick={() => void saveToMemory(output)}
                    data-testid="native-artifact-save-memory"
                  >
                    {output.memoryItemId ? 'In memory' : 'Save memory'}
                  </button>
                  <button
                    type="button"
                    className="z-button z-button--ghost zw-small"
                    onClick={() => void download(output)}
                    data-testid="native-artifact-download"
                  >
                    Download
                  </button>
                </div>
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}
