import { memo, Suspense } from 'react';
import type { ChatMessage, Locale } from '../core';
import { localText } from '../core';
import { lazyView, Pulse } from '../ui';
import { senderInitial } from './conversationRules';
import { InlineCard } from './InlineCard';
import { messageTimeLabel } from './messageTime';
import { sameMessage } from './sameMessage';
import { useLongPress } from './useLongPress';
import './MessageNotices.css';

// Failed tasks are rare: their retry loads with its own chunk when the first one is drawn.
const FailedTaskRetry = lazyView(() => import('./FailedTaskRetry'), 'FailedTaskRetry');

interface Props {
  message: ChatMessage;
  locale: Locale;
  onOpenMenu(message: ChatMessage, x: number, y: number, mode: 'menu' | 'sheet'): void;
}

function MessageEntryView({ message, locale, onOpenMenu }: Props) {
  const mine = message.role === 'user';
  const sender = mine ? localText('You', '你', locale) : message.agentId || 'AI';
  const time = messageTimeLabel(message.createdAt);
  const hold = useLongPress((x, y) => onOpenMenu(message, x, y, 'sheet'));
  return (
    <article
      className={`zc-msg ${mine ? 'zc-msg-user' : 'zc-msg-ai'}${message.notice ? ` zc-msg-${message.notice}` : ''}`}
      data-notice={message.notice}
      data-testid="native-chat-message"
      data-role={message.role}
      data-message-id={message.id}
      data-streaming={message.streaming ? 'true' : undefined}
      // A reply still arriving word by word is read out once it is whole.
      aria-busy={message.streaming ? true : undefined}
      aria-label={`${sender} · ${time}`}
      onContextMenu={(e) => {
        e.preventDefault();
        // A touch hold opens the sheet by itself; the browser's own menu event for it is ignored.
        if (!hold.holding()) onOpenMenu(message, e.clientX, e.clientY, 'menu');
      }}
      {...hold.handlers}
    >
      {!mine && (
        <span className="zc-avatar" aria-hidden="true">
          {senderInitial(sender)}
        </span>
      )}
      <div className="zc-msg-col">
        <div className="zc-msg-meta">
          {!mine && <strong className="zc-msg-sender">{sender}</strong>}
          <time dateTime={message.createdAt}>{time}</time>
          {message.streaming && (
            <Pulse className="zc-msg-writing">
              {localText('still writing…', '仍在输入…', locale)}
            </Pulse>
          )}
        </div>
        <div className="zc-bubble">
          {message.text && (
            <p className="zc-bubble-text">
              {message.text}
              {message.streaming && <span className="zc-caret" aria-hidden="true" />}
            </p>
          )}
          {message.card && <InlineCard card={message.card} compact />}
          {message.notice === 'failure' && message.card?.type === 'TASK' && (
            <Suspense fallback={null}>
              <FailedTaskRetry taskId={message.card.taskId} />
            </Suspense>
          )}
        </div>
      </div>
    </article>
  );
}

function sameProps(a: Props, b: Props): boolean {
  return (
    a.locale === b.locale && a.onOpenMenu === b.onOpenMenu && sameMessage(a.message, b.message)
  );
}

/** One message of the log; redrawn only when its own content, the locale or the menu action changes. */
export const MessageEntry = memo(MessageEntryView, sameProps);
