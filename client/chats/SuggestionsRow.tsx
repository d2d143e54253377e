import { fireAppEvent, localText, useAppStore } from '../core';
import { suggestions } from './composerRules';

export function SuggestionsRow() {
  const locale = useAppStore((s) => s.locale);
  return (
    <div className="zc-suggestions">
      <span className="zc-suggestions-label">{localText('AI can:', 'AI 能:', locale)}</span>
      {suggestions.map((s) => (
        <button
          key={s.id}
          type="button"
          className="zc-suggestion"
          aria-label={localText(`Use suggestion: ${s.en}`, `使用建议:${s.zh}`, locale)}
          onClick={() =>
            fireAppEvent('zarnu:compose-prefill', {
              text: localText(s.promptEn, s.promptZh || s.promptEn, locale),
            })
          }
        >
          {localText(s.en, s.zh, locale)}
        </button>
      ))}
    </div>
  );
}
