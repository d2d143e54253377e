import { useEffect, useId, useRef } from 'react';
import { localText, type Locale } from '../core';
import type { KeyEdit } from './modelSettingsRules';

interface Props {
  locale: Locale;
  keySet: boolean;
  fromEnvironment: boolean;
  edit: KeyEdit;
  text: string;
  /** Saving would send the stored key to another machine than the saved address. */
  keyMoves: boolean;
  onEdit(edit: KeyEdit): void;
  onText(text: string): void;
}

/**
 * The API key: never shown back. A stored key is only said to be there, with Replace and
 * Clear; a new one is typed into a password field that nothing fills in or remembers.
 */
export function KeyField({
  locale,
  keySet,
  fromEnvironment,
  edit,
  text,
  keyMoves,
  onEdit,
  onText,
}: Props) {
  const t = (en: string, zh: string) => localText(en, zh, locale);
  const inputId = useId();
  const labelId = useId();
  const input = useRef<HTMLInputElement>(null);
  const replace = useRef<HTMLButtonElement>(null);
  const keep = useRef<HTMLButtonElement>(null);
  // The control that replaces a pressed button takes the focus, so the keyboard never loses it.
  const moved = useRef(false);
  useEffect(() => {
    if (!moved.current) return;
    moved.current = false;
    if (edit === 'replace') input.current?.focus();
    else if (edit === 'clear') keep.current?.focus();
    else replace.current?.focus();
  }, [edit]);
  const press = (next: KeyEdit) => {
    moved.current = true;
    onEdit(next);
  };

  if (edit === 'replace') {
    return (
      <div className="zai-field">
        <label className="zai-label" htmlFor={inputId}>
          {t('API key', 'API 密钥')}
        </label>
        <div className="zai-key-row">
          <input
            ref={input}
            id={inputId}
            className="z-input z-input--mono"
            type="password"
            autoComplete="off"
            autoCapitalize="none"
            spellCheck={false}
            placeholder={
              keySet
                ? t('The new key', '新的密钥')
                : t('Optional: none for a local server', '可选：本机服务无需密钥')
            }
            value={text}
            onChange={(e) => onText(e.target.value)}
            data-testid="model-settings-api-key"
          />
          {keySet && (
            <button
              ref={keep}
              type="button"
              className="z-button z-button--ghost"
              onClick={() => press('keep')}
              data-testid="model-settings-key-keep"
            >
              {t('Keep current', '保留原密钥')}
            </button>
          )}
        </div>
      </div>
    );
  }

  let state: string;
  if (edit === 'clear') state = t('The key is removed when you save.', '保存后将删除密钥。');
  else if (fromEnvironment)
    state = t('A key is set, from the server’s environment.', '已设置密钥（来自服务器环境变量）。');
  else state = t('A key is set.', '已设置密钥。');

  return (
    <div className="zai-field" role="group" aria-labelledby={labelId}>
      <span className="zai-label" id={labelId}>
        {t('API key', 'API 密钥')}
      </span>
      <div className="zai-key-row">
        <span className="zai-key-state" data-testid="model-settings-key-state" data-edit={edit}>
          {state}
        </span>
        {edit === 'keep' ? (
          <>
            <button
              ref={replace}
              type="button"
              className="z-button z-button--ghost"
              onClick={() => press('replace')}
              data-testid="model-settings-key-replace"
            >
              {t('Replace', '更换')}
            </button>
            <button
              type="button"
              className="z-button z-button--ghost"
              onClick={() => press('clear')}
              data-testid="model-settings-key-clear"
            >
              {t('Clear', '清除')}
            </button>
          </>
        ) : (
          <button
            ref={keep}
            type="button"
            className="z-button z-button--ghost"
            onClick={() => press('keep')}
            data-testid="model-settings-key-keep"
          >
            {t('Keep the key', '保留密钥')}
          </button>
        )}
      </div>
      {keyMoves && edit === 'keep' && (
        <p className="zai-hint" data-testid="model-settings-key-moves">
          {t(
            'Saving sends this key to the new address too. Clear it if it belongs to the old server.',
            '保存后该密钥也会发送到新地址。如果它属于原来的服务器，请清除。',
          )}
        </p>
      )}
    </div>
  );
}
