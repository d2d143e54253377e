import { useEffect, useId, useRef } from 'react';
import { localText, useAppStore } from '../core';

export interface SignOutDialogProps {
  busy: boolean;
  onCancel(): void;
  onConfirm(): void;
}

// Asks once more before the stored sign-in is forgotten.
export function SignOutDialog({ busy, onCancel, onConfirm }: SignOutDialogProps) {
  const locale = useAppStore((s) => s.locale);
  const t = (en: string, zh: string) => localText(en, zh, locale);
  const titleId = useId();
  const cancel = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    cancel.current?.focus();
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onCancel();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [onCancel]);

  return (
    <div className="zw-dialog">
      <div className="zw-dialog__backdrop" aria-hidden="true" onClick={onCancel} />
      <div
        className="zw-dialog__panel"
        role="alertdialog"
        aria-modal="true"
        aria-labelledby={titleId}
        data-testid="native-me-sign-out-dialog"
      >
        <h2 className="zw-dialog__title" id={titleId}>
          {t('Sign out?', '退出当前账号？')}
        </h2>
        <p className="zw-muted">
          {t(
            'You can sign back in anytime. Local draft UI state will be cleared.',
            '你可以随时重新登录。本地临时界面状态会被清掉。',
          )}
        </p>
        <div className="zw-dialog__actions">
          <button
            ref={cancel}
            type="button"
            className="z-button z-button--ghost"
            onClick={onCancel}
            data-testid="native-me-sign-out-cancel"
          >
            {t('Cancel', '取消')}
          </button>
          <button
            type="button"
            className="z-button z-button--danger"
            disabled={busy}
            onClick={onConfirm}
            data-testid="native-me-sign-out-confirm"
          >
            {busy ? t('Signing out…', '正在退出…') : t('Sign out', '退出')}
          </button>
        </div>
      </div>
    </div>
  );
}
