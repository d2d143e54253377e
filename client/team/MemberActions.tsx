import { useState } from 'react';
import { localText, type Locale, type SessionAgentState } from '../core';
import { StatTile } from '../ui';

interface Props {
  locale: Locale;
  name: string;
  state: SessionAgentState;
  onDirectChat(): Promise<void>;
  onAddToGroup(): Promise<void>;
}

/** Activity figures and the two ways to work with the AI: a one-to-one chat or the group. */
export function MemberActions({ locale, name, state, onDirectChat, onAddToGroup }: Props) {
  const t = (en: string, zh: string) => localText(en, zh, locale);
  const [busy, setBusy] = useState<'dm' | 'group' | null>(null);
  const run = async (marker: 'dm' | 'group', action: () => Promise<void>) => {
    setBusy(marker);
    try {
      await action();
    } finally {
      setBusy(null);
    }
  };
  return (
    <>
      <div className="zm-figures zm-figures--two">
        {/* Teammate records carry no utilisation yet, so activity reads 0%. */}
        <StatTile caption={t('Active', '活跃度')} value="0%" />
        <StatTile
          caption={t('State', '状态')}
          value={state.charAt(0).toUpperCase() + state.slice(1)}
        />
      </div>
      <div className="zm-actions">
        <button
          type="button"
          className="z-button z-button--primary z-button--block"
          data-testid="native-profile-direct-chat"
          disabled={busy === 'dm'}
          onClick={() => void run('dm', onDirectChat)}
        >
          <span aria-hidden="true">💬</span>
          {busy === 'dm'
            ? t('Opening...', '打开中...')
            : t(`Chat 1:1 with ${name}`, `单独跟 ${name} 聊`)}
        </button>
        <button
          type="button"
          className="z-button z-button--ghost z-button--block"
          data-testid="native-profile-add-group"
          disabled={busy === 'group'}
          onClick={() => void run('group', onAddToGroup)}
        >
          <span aria-hidden="true">👥</span>
          {busy === 'group' ? t('Adding...', '加入中...') : t('Add to current group', '拉进当前群')}
        </button>
      </div>
    </>
  );
}
