import { memo } from 'react';
import type { DroppedItem, Locale } from '../core';
import { cancelUpload, localText, useAppStore } from '../core';
import { kindIcon, sizeText } from './trayRules';
import { UploadProgressLine } from './UploadProgressLine';

interface Props {
  item: DroppedItem;
  locale: Locale;
  onRemove(id: string): void;
}

function statusOf(item: DroppedItem, locale: Locale): { text: string; tone: string } {
  switch (item.status) {
    case 'uploading':
      return { text: localText('uploading…', '上传中…', locale), tone: 'brand' };
    case 'failed':
      return { text: localText('failed', '失败', locale), tone: 'danger' };
    case 'cancelled':
      return { text: localText('cancelled', '已取消', locale), tone: 'mute' };
    default:
      return { text: '✓', tone: 'brand' };
  }
}

function stopUpload(id: string): void {
  cancelUpload(id).catch(() => {
    // The file may have ended meanwhile; its outcome shows either way.
  });
}

/** One tray item; redrawn only when its own record changes. */
export const DropChip = memo(function DropChip({ item, locale, onRemove }: Props) {
  // Only native uploads report progress, and only they can be cancelled file by file.
  const native = useAppStore((s) => item.status === 'uploading' && item.id in s.uploadProgress);
  const size = sizeText(item.size);
  const status = statusOf(item, locale);
  return (
    <li
      className="zc-chip-item"
      data-testid="native-drop-item"
      data-name={item.name}
      data-status={item.status}
      title={item.error}
    >
      <span className="zc-chip-icon" aria-hidden="true">
        {kindIcon(item.kind)}
      </span>
      <span className="zc-chip-main">
        <span className="zc-chip-name">{item.name}</span>
        <span className="zc-chip-status" data-testid="native-drop-status">
          {native ? (
            <UploadProgressLine itemId={item.id} name={item.name} locale={locale} />
          ) : (
            <>
              {size && <span>{size} </span>}
              <span className={`zc-tone-${status.tone}`}>{status.text}</span>
            </>
          )}
        </span>
      </span>
      {native && (
        <button
          type="button"
          className="zc-chip-cancel"
          data-testid="native-drop-cancel"
          aria-label={localText(`Cancel upload of ${item.name}`, `取消上传 ${item.name}`, locale)}
          onClick={() => stopUpload(item.id)}
        >
          {localText('Cancel', '取消', locale)}
        </button>
      )}
      <button
        type="button"
        className="zc-chip-x"
        aria-label={localText(`Remove ${item.name}`, `移除 ${item.name}`, locale)}
        title={localText('Remove', '移除', locale)}
        onClick={() => {
          // A file taken out of the tray while it is sent is not wanted any more.
          if (native) stopUpload(item.id);
          onRemove(item.id);
        }}
      >
        ×
      </button>
    </li>
  );
});
