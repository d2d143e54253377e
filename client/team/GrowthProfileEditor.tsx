import { useId, useState, type Dispatch, type SetStateAction } from 'react';
import { localText, type Locale } from '../core';
import { depthOptions, type GrowthDraft } from './growthProfile';

interface Props {
  locale: Locale;
  name: string;
  draft: GrowthDraft;
  onChange: Dispatch<SetStateAction<GrowthDraft>>;
  onSave(draft: GrowthDraft): Promise<boolean>;
}

/** How this AI uses memory: perspective, preference tags, retrieval depth and allowed scopes. */
export function GrowthProfileEditor({ locale, name, draft, onChange, onSave }: Props) {
  const t = (en: string, zh: string) => localText(en, zh, locale);
  const [saving, setSaving] = useState(false);
  const ids = { label: useId(), tags: useId(), depth: useId(), scope: useId() };
  const set = <K extends keyof GrowthDraft>(key: K, value: GrowthDraft[K]) =>
    onChange((d) => ({ ...d, [key]: value }));

  const save = async () => {
    setSaving(true);
    try {
      await onSave(draft);
    } finally {
      setSaving(false);
    }
  };

  const scopes = [
    { key: 'useSession', en: 'Private', zh: '私聊', testId: 'member-growth-session-toggle' },
    { key: 'useProject', en: 'Project', zh: '项目', testId: 'member-growth-project-toggle' },
    { key: 'pinnedOnly', en: 'Pinned', zh: '置顶', testId: 'member-growth-pinned-toggle' },
  ] as const;

  return (
    <section className="zm-card" data-testid="member-growth-profile">
      <div className="zm-card__top">
        <div>
          <h3 className="zm-card__caption">{t('Growth profile', '养成配置')}</h3>
          <p className="zm-muted">
            {t(
              'Control how this AI uses private memory, project memory, and preference tags.',
              '控制这个 AI 如何使用私聊记忆、项目记忆和偏好标签。',
            )}
          </p>
        </div>
        <span className={draft.tags.trim() ? 'zt-chip zt-chip--brand' : 'zt-chip'}>
          {draft.tags.trim() ? t('Tuned', '已配置') : t('Ready', '可训练')}
        </span>
      </div>

      <label className="zm-field" htmlFor={ids.label}>
        <span className="zm-field__label">{t('Memory perspective', '记忆视角')}</span>
        <input
          id={ids.label}
          className="z-input"
          data-testid="member-growth-label"
          placeholder={t(`${name} remembers your preferences`, `${name} 记住你的偏好和边界`)}
          value={draft.perspective}
          onChange={(e) => set('perspective', e.target.value)}
        />
      </label>

      <label className="zm-field" htmlFor={ids.tags}>
        <span className="zm-field__label">{t('Preference tags', '偏好标签')}</span>
        <input
          id={ids.tags}
          className="z-input"
          data-testid="member-growth-tags"
          placeholder={t('tone, customers, risk rules', '表达风格、客户、风险规则')}
          value={draft.tags}
          onChange={(e) => set('tags', e.target.value)}
        />
      </label>

      <div className="zm-pair">
        <label className="zm-field" htmlFor={ids.depth}>
          <span className="zm-field__label">{t('Memory depth', '检索深度')}</span>
          <select
            id={ids.depth}
            className="z-input"
            data-testid="member-growth-depth"
            value={draft.depth}
            onChange={(e) => set('depth', Number(e.target.value))}
          >
            {depthOptions(draft.depth).map((n) => (
              <option key={n} value={n}>
                {t(`${n} memories`, `${n} 条记忆`)}
              </option>
            ))}
          </select>
        </label>
        <div className="zm-field" role="group" aria-labelledby={ids.scope}>
          <span className="zm-field__label" id={ids.scope}>
            {t('Memory scope', '记忆范围')}
          </span>
          <div className="zm-toggles">
            {scopes.map((s) => (
              <button
                key={s.key}
                type="button"
                className="zm-toggle"
                aria-pressed={draft[s.key]}
                data-testid={s.testId}
                onClick={() => set(s.key, !draft[s.key])}
              >
                {t(s.en, s.zh)}
              </button>
            ))}
          </div>
        </div>
      </div>

      <button
        type="button"
        className="z-button zm-dark z-button--block"
        data-testid="member-growth-save"
        disabled={saving}
        onClick={() => void save()}
      >
        {saving
          ? t('Saving growth profile...', '正在保存养成配置...')
          : t('Save growth profile', '保存养成配置')}
      </button>
    </section>
  );
}
