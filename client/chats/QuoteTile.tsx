import { localText, useAppStore } from '../core';

export function QuoteTile() {
  const locale = useAppStore((s) => s.locale);
  const quote = useAppStore((s) => s.replyingTo);
  const setReplyingTo = useAppStore((s) => s.setReplyingTo);
  if (!quote) return null;
  const cut = Array.from(quote.text).length === 80;
  return (
    <div className="zc-quote" data-testid="native-quote-tile">
      <span aria-hidden="true">↩</span>
      <span className="zc-quote-text">
        <strong>{localText('Replying to', '引用', locale)}:</strong>{' '}
        <em>{cut ? `${quote.text}…` : quote.text}</em>
      </span>
      <button
        type="button"
        className="zc-chip-x"
        aria-label={localText('Cancel reply', '取消引用', locale)}
        onClick={() => setReplyingTo(null)}
      >
        ×
      </button>
    </div>
  );
}
