import { useEffect, useRef } from 'react';
import type { ChatMessage } from '../core';
import { localText, useAppStore } from '../core';

export interface MenuAnchor {
  message: ChatMessage;
  x: number;
  y: number;
}

interface Props {
  anchor: MenuAnchor;
  onReply(message: ChatMessage): void;
  onClose(): void;
}

/** The message's context menu; it keeps itself inside the window. */
export function MessageMenu({ anchor, onReply, onClose }: Props) {
  const locale = useAppStore((s) => s.locale);
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const onPress = (e: MouseEvent) => {
      if (!ref.current?.contains(e.target as Node)) onClose();
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') onClose();
    };
    document.addEventListener('mousedown', onPress);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('mousedown', onPress);
      document.removeEventListener('keydown', onKey);
    };
  }, [onClose]);
  const left = Math.max(0, Math.min(anchor.x, window.innerWidth - 200));
  const top = Math.max(0, Math.min(anchor.y, window.innerHeight - 280));
  return (
    <div ref={ref} className="zc-msg-menu" role="menu" style={{ left, top }}>
      <button
        type="button"
        role="menuitem"
        data-testid="message-context-reply"
        // Entries act on press; the click that follows has nothing left to do.
        onPointerDown={(e) => {
          e.preventDefault();
          onReply(anchor.message);
          onClose();
        }}
      >
        <span aria-hidden="true">↩</span> {localText('Reply', '引用回复', locale)}
      </button>
    </div>
  );
}
