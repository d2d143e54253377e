import { localText, useAppStore } from '../core';
import { InfoDialog } from '../ui';

export interface SignOutDialogProps {
  busy: boolean;
  onCancel(): void;
  onConfirm(): void;
}

// Asks once more before the stored sign-in is forgotten.
export function SignOutDialog({ busy, onCancel, onConfirm }: SignOutDialogProps) {
  const locale = useAppStore((s) => s.locale);
  const t = (en: string, zh: string) => localText(en, zh, locale);
  return (
    <InfoDialog
      title={t('Sign out?', '退出当前账号？')}
      text={t(
        'You can sign back in anytime. Local draft UI state will be cleared.',
        '你可以随时重新登录。本地临时界面状态会被清掉。',
      )}
      onClose={onCancel}
      testId="native-me-sign-out-dialog"
      sheetWhenNarrow
    >
      <div className="zt-dialog__buttons">
        <button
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
    </InfoDialog>
  );
}
