import { useRef, useState, type DragEvent } from 'react';
import { captureScreenshot, localText, uploadDroppedFiles, useAppStore } from '../core';
import { useToast } from '../ui';
import { chatsApi } from './api';
import { addLinkOrNote, captureScreenshotItem, uploadFiles } from './trayFlows';
import { useTrayDeps } from './useTrayDeps';
import './AttachBar.css';

export function AttachBar() {
  const locale = useAppStore((s) => s.locale);
  const toast = useToast();
  const trayDeps = useTrayDeps();
  const [dragging, setDragging] = useState(false);
  const [linkOpen, setLinkOpen] = useState(false);
  const [link, setLink] = useState('');
  const fileRef = useRef<HTMLInputElement>(null);
  const linkRef = useRef<HTMLInputElement>(null);

  const upload = (files: File[]) => {
    const deps = trayDeps();
    void uploadFiles(files, {
      ...deps,
      uploadFile: (file, projectId, sessionId) =>
        chatsApi.uploadArtifactFile(deps.backendUrl, file, { projectId, sessionId }),
    });
  };

  const screenshot = () => {
    const deps = trayDeps();
    void captureScreenshotItem({
      ...deps,
      capture: captureScreenshot,
      uploadPaths: (paths, projectId) =>
        uploadDroppedFiles(paths, deps.backendUrl, deps.currentSessionId, projectId),
      toast: (tone, text) => toast[tone](text),
    });
  };

  const closeLink = () => {
    setLink('');
    setLinkOpen(false);
  };

  const submitLink = () => {
    if (!link.trim()) return;
    addLinkOrNote(link, trayDeps());
    closeLink();
  };

  const onDragOver = (e: DragEvent) => {
    e.preventDefault();
    if (!dragging) setDragging(true);
  };
  const onDragLeave = (e: DragEvent) => {
    // Moving between the bar's own children is not leaving it.
    if (e.currentTarget.contains(e.relatedTarget as Node | null)) return;
    setDragging(false);
  };
  const onDrop = (e: DragEvent) => {
    e.preventDefault();
    setDragging(false);
    const files = Array.from(e.dataTransfer.files ?? []);
    if (files.length > 0) {
      upload(files);
      return;
    }
    // A uri-list may hold several addresses and comment lines; its first address is the link.
    const uri = e.dataTransfer
      .getData('text/uri-list')
      .split(/\r?\n/u)
      .find((line) => line.trim() !== '' && !line.startsWith('#'));
    const text = uri || e.dataTransfer.getData('text/plain');
    if (text.trim()) addLinkOrNote(text, trayDeps());
  };

  return (
    <section
      className={dragging ? 'zc-attach zc-attach-dragging' : 'zc-attach'}
      aria-label={localText('Drop or attach files', '拖入或添加附件', locale)}
      onDragEnter={onDragOver}
      onDragOver={onDragOver}
      onDragLeave={onDragLeave}
      onDrop={onDrop}
    >
      {dragging ? (
        <div className="zc-attach-target">
          <span aria-hidden="true">↧</span>
          <strong>{localText('Drop to attach', '松手附到对话', locale)}</strong>
        </div>
      ) : (
        <>
          <div className="zc-attach-row">
            <input
              ref={fileRef}
              type="file"
              multiple
              hidden
              onChange={(e) => {
                const files = Array.from(e.target.files ?? []);
                e.target.value = '';
                upload(files);
              }}
            />
            <button
              type="button"
              className="zc-attach-btn"
              aria-label={localText('Choose files', '选择文件', locale)}
              onClick={() => fileRef.current?.click()}
            >
              <span aria-hidden="true">📂</span> {localText('Choose files', '选文件', locale)}
            </button>
            <button
              type="button"
              className="zc-attach-btn"
              aria-label={localText('Add URL', '添加链接', locale)}
              aria-expanded={linkOpen}
              onClick={() => {
                setLinkOpen(true);
                requestAnimationFrame(() => linkRef.current?.focus());
              }}
            >
              <span aria-hidden="true">🔗</span> {localText('URL', '链接', locale)}
            </button>
            <button
              type="button"
              className="zc-attach-btn"
              aria-label={localText('Capture screenshot', '截取屏幕', locale)}
              onClick={screenshot}
            >
              <span aria-hidden="true">📸</span> {localText('Screenshot', '截图', locale)}
            </button>
            <span className="zc-attach-hint">
              {localText('or drag anything here', '或拖文件到这里', locale)}
            </span>
          </div>
          {linkOpen && (
            <div className="zc-attach-link">
              <span aria-hidden="true">🔗</span>
              <input
                ref={linkRef}
                type="url"
                value={link}
                aria-label={localText('URL to add', '要添加的链接', locale)}
                placeholder={localText(
                  'https://… (Enter to add, Esc to cancel)',
                  'https://… (回车确认 / Esc 取消)',
                  locale,
                )}
                onChange={(e) => setLink(e.target.value)}
                onKeyDown={(e) => {
                  if (e.key === 'Enter') {
                    e.preventDefault();
                    submitLink();
                  } else if (e.key === 'Escape') {
                    closeLink();
                  }
                }}
              />
              <button
                type="button"
                className="zc-attach-btn"
                aria-label={localText('Add URL', '添加链接', locale)}
                onClick={submitLink}
              >
                {localText('Add', '添加', locale)}
              </button>
            </div>
          )}
        </>
      )}
    </section>
  );
}
