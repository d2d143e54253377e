import type { DroppedItem, Locale } from '../core';
import { localText } from '../core';
import { kindIcon, sizeText } from './trayRules';

interface Props {
  item: DroppedItem;
  locale: Locale;
  onRemove(id: string): void;
}

export function DropChip({ item, locale, onRemove }: Props) {
  const size = sizeText(item.size);
  const status =
    item.status === 'uploading'
      ? { text: localText('uploading…', '上传中…', locale), tone: 'brand' }
      : item.status === 'failed'
        ? { text: localText('failed', '失败', locale), tone: 'danger' }
        : { text: '✓', tone: 'brand' };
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
          {size && <span>{size} </span>}
          <span className={`zc-tone-${status.tone}`}>{status.text}</span>
        </span>
      </span>
      <button
        type="button"
        className="zc-chip-x"
        aria-label={localText(`Remove ${item.name}`, `移除 ${item.name}`, locale)}
        title={localText('Remove', '移除', locale)}
        onClick={() => onRemove(item.id)}
      >
        ×
      </button>
    </li>
  );
}
