import { localText, useAppStore } from '../core';
import { DropChip } from './DropChip';
import './DroppedTray.css';

export function DroppedTray() {
  const locale = useAppStore((s) => s.locale);
  const items = useAppStore((s) => s.items);
  const removeItem = useAppStore((s) => s.removeItem);
  const clearItems = useAppStore((s) => s.clearItems);
  if (items.length === 0) return null;
  return (
    <section className="zc-tray" aria-label={localText('Dropped items tray', '附件暂存盘', locale)}>
      <div className="zc-tray-head">
        <span>{localText(`Dropped · ${items.length}`, `已扔进来 · ${items.length}`, locale)}</span>
        <button
          type="button"
          className="zc-tray-clear"
          aria-label={localText('Clear dropped items', '清空附件暂存盘', locale)}
          onClick={clearItems}
        >
          {localText('Clear', '清空', locale)}
        </button>
      </div>
      <ul className="zc-tray-chips">
        {items.map((item) => (
          <DropChip key={item.id} item={item} locale={locale} onRemove={removeItem} />
        ))}
      </ul>
    </section>
  );
}
