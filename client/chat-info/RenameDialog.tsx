import { useState } from 'react';
import { localText, useAppStore } from '../core';
import { InfoDialog } from '../ui';
import { renameTitle } from './sessionInfoRules';

interface Props {
  current: string;
  onClose(): void;
  /** Sends the new title; the dialog closes once it has finished, whatever the outcome. */
  onRename(title: string): Promise<void>;
}

export function RenameDialog({ current, onClose, onRename }: Props) {
  const locale = useAppStore((s) => s.locale);
  const [name, setName] = useState(current);
  const [saving, setSaving] = useState(false);
  const t = (en: string, zh: string) => localText(en, zh, locale);

  const confirm = async () => {
    if (saving) return;
    const title = renameTitle(current, name);
    if (title === null) {
      onClose();
      return;
    }
    setSaving(true);
    try {
      await onRename(title);
    } finally {
      onClose();
    }
  };

  return (
    <InfoDialog
      title={t('Rename group', '改群名')}
      text={t(
        'Only the group name changes. History, members, and outputs stay intact.',
        '只改群名，历史、成员和成果都会保留。',
      )}
      onClose={onClose}
    >
      <input
        className="z-input"
        data-testid="group-info-rename-input"
        value={name}
        maxLength={200}
        aria-label={t('Group name', '群名')}
        onChange={(e) => setName(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === 'Enter' && !e.nativeEvent.isComposing) {
            e.preventDefault();
            void confirm();
          }
        }}
      />
      <div className="zt-dialog__buttons">
        <button
          type="button"
          className="z-button z-button--ghost"
          data-testid="group-info-rename-cancel"
          onClick={onClose}
        >
          {t('Cancel', '取消')}
        </button>
        <button
          type="button"
          className="z-button z-button--primary"
          data-testid="group-info-rename-confirm"
          disabled={saving}
          onClick={() => void confirm()}
        >
          {saving ? t('Saving…', '保存中…') : t('Save', '保存')}
        </button>
      </div>
    </InfoDialog>
  );
}
