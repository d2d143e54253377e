import { useId } from 'react';
import type { MemoryItem } from '../core';
import { memorySourceLine, memoryTags } from './memoryRules';

export function MemoryCard({
  item,
  deleting,
  onDelete,
}: {
  item: MemoryItem;
  deleting: boolean;
  onDelete(): void;
}) {
  const tags = memoryTags(item);
  const titleId = useId();
  return (
    <li className="zw-card" data-testid="native-memory-item" data-memory-id={item.id}>
      <div className="zw-card__head">
        <div className="zw-chips">
          <span className="zw-chip zw-chip--brand">{item.type}</span>
          <span className="zw-chip zw-chip--muted">{item.visibility}</span>
          {item.pinned ? <span className="zw-chip zw-chip--warn">PINNED</span> : null}
        </div>
        <button
          type="button"
          className="z-button z-button--ghost zw-small zw-danger-text zw-push-right"
          disabled={deleting}
          onClick={onDelete}
          aria-describedby={titleId}
        >
          Delete
        </button>
      </div>
      <strong className="zw-card__title zw-clamp-2" id={titleId}>
        {item.title || item.summary}
      </strong>
      <p className="zw-card__text zw-clamp-3">{item.summary}</p>
      <p className="zw-card__muted">{memorySourceLine(item)}</p>
      {tags.length > 0 ? (
        <p className="zw-tags">
          {tags.map((tag, i) => (
            <span key={i}>{tag}</span>
          ))}
        </p>
      ) : null}
    </li>
  );
}
