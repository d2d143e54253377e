import { useEffect, useId, useRef } from 'react';
import { localText, type Locale } from '../core';

interface Props {
  locale: Locale;
  name: string;
  busy: boolean;
  onCancel(): void;
  onConfirm(): void;
}

/** Asks before a teammate leaves the chat; a modal dialog that keeps the focus inside. */
export function RemoveTeammateDialog({ locale, name, busy, onCancel, onConfirm }: Props) {
  const t = (en: string, zh: string) => localText(en, zh, locale);
  const dialog = useRef<HTMLDialogElement>(null);
  const titleId = useId();

  useEffect(() => {
    const node = dialog.current;
    if (node && typeof node.showModal === 'function' && !node.open) node.showModal();
    return () => {
      if (node?.open) node.close();
    };
  }, []);

  return (
    <dialog
      ref={dialog}
      className="zt-dialog"
      aria-labelledby={titleId}
      onCancel={(e) => {
        e.preventDefault();
        if (!busy) onCancel();
      }}
      onClick={(e) => {
        // A click on the backdrop (the dialog box itself, outside its card) dismisses it.
        if (e.target === dialog.current && !busy) onCancel();
      }}
    >
      <div className="zt-dialog__card">
        <h2 id={titleId} className="zt-dialog__title">
          {t(`Remove ${name}?`, `移出 ${name}？`)}
        </h2>
        <p className="zt-dialog__text">
          {t(
            'History stays, but new work will no longer route to this AI.',
            '历史记录会保留，但后续任务不会再派给这位 AI。',
          )}
        </p>
        <div className="zt-dialog__actions">
          <button
            type="button"
            className="z-button z-button--ghost"
            data-testid="native-team-remove-cancel"
            autoFocus
            onClick={onCancel}
          >
            {t('Cancel', '取消')}
          </button>
          <button
            type="button"
            className="z-button z-button--danger"
            data-testid="native-team-remove-confirm"
            disabled={busy}
            onClick={onConfirm}
          >
            {busy ? t('Removing', '移出中') : t('Remove', '移出')}
          </button>
        </div>
      </div>
    </dialog>
  );
}
