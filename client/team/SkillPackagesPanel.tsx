import { useId, useState } from 'react';
import { bilingualText, localText, textOf, type Locale } from '../core';
import { StatTile } from '../ui';
import { dateTimeText } from './dates';
import { canSaveContract } from './growthProfile';
import type { MemberProfile, SkillPackage } from './memberProfile';

interface Props {
  locale: Locale;
  profile: MemberProfile;
  packages: readonly SkillPackage[];
  savedContract?: Record<string, unknown>;
  /** Task receipts that succeeded. */
  helpedCount: number;
  note: string;
  onNoteChange(note: string): void;
  onSave(note: string): Promise<boolean>;
}

/** The AI's skill packages and the free-text contract that tunes how the first one behaves. */
export function SkillPackagesPanel(props: Props) {
  const { locale, packages, savedContract } = props;
  const t = (en: string, zh: string) => localText(en, zh, locale);
  const [saving, setSaving] = useState(false);
  const noteId = useId();
  const hintId = useId();
  const lastSync = dateTimeText(textOf(savedContract?.updatedAt));
  const firstLabel = packages[0]?.label || props.profile.role;

  const save = async () => {
    if (!canSaveContract(props.note, saving)) return;
    setSaving(true);
    try {
      await props.onSave(props.note);
    } finally {
      setSaving(false);
    }
  };

  return (
    <section className="zm-card" data-testid="member-skill-packages">
      <div className="zm-card__top">
        <div>
          <h3 className="zm-card__caption">{t('Skill packages', '技能包')}</h3>
          <p className="zm-muted">
            {t(
              'Native client reads the same skill contract and training memory as Web IM.',
              '客户端读取和 Web IM 同一套技能契约与训练记忆。',
            )}
          </p>
        </div>
        <span className="zt-chip">{packages.length}</span>
      </div>

      <div data-testid="member-evolution-summary">
        <div className="zm-figures zm-figures--four">
          <StatTile
            caption={t('Growth', '成长')}
            value={`Lv.${Math.max(1, packages.length)}`}
            tone="brand"
          />
          <StatTile caption={t('Edits', '调教')} value={savedContract ? 1 : 0} />
          <StatTile caption={t('Skills', '技能')} value={packages.length} />
          <StatTile caption={t('Helps', '交付')} value={props.helpedCount} />
        </div>
        <p className="zm-muted zm-sync" data-testid="member-evolution-last-sync">
          {savedContract && lastSync
            ? t(`Last skill sync: ${lastSync}`, `最近技能同步：${lastSync}`)
            : t(
                'Skill growth contract: base persona + native SKILL.md description.',
                '技能养成契约：基础人格 + 客户端 SKILL.md 能力描述。',
              )}
        </p>
      </div>

      <ul className="zm-list">
        {packages.map((pkg) => (
          <li key={pkg.id} className="zm-skill" data-testid="member-skill-toggle" data-id={pkg.id}>
            <div className="zm-skill__body">
              <p className="zm-skill__label">{bilingualText(pkg.label, locale)}</p>
              <p className="zm-skill__description">{pkg.description}</p>
              <div className="zm-manifest" data-testid="member-skill-manifest-card">
                <p className="zm-manifest__head">
                  <span>SKILL.md</span>
                  <span className="zt-chip">native-parity</span>
                </p>
                <code className="zm-manifest__path" data-testid="member-skill-manifest-path">
                  {pkg.path}
                </code>
                <p className="zm-manifest__contract">{pkg.contract}</p>
              </div>
            </div>
            <span className="zt-chip zt-chip--brand">{t('Installed', '已安装')}</span>
          </li>
        ))}
      </ul>

      <div className="zm-box" data-testid="member-skill-contract-editor">
        <div className="zm-card__top">
          <label className="zm-box__title" htmlFor={noteId}>
            {t('Tune SKILL.md', '调教 SKILL.md')}
          </label>
          <span className="zt-chip zt-chip--brand">{bilingualText(firstLabel, locale)}</span>
        </div>
        <textarea
          id={noteId}
          className="z-input zm-note"
          rows={3}
          data-testid="member-skill-contract-note"
          aria-describedby={hintId}
          placeholder={t(
            'Tell this AI how this skill should behave next time...',
            '告诉这个 AI：下次使用这项技能时要怎么表现...',
          )}
          value={props.note}
          onChange={(e) => props.onNoteChange(e.target.value)}
        />
        <p className="zm-muted" id={hintId}>
          {t(
            'Saving this records a skill contract edit and grows only this AI.',
            '保存后会记录一次技能契约编辑，只让这个 AI 成长。',
          )}
        </p>
        <button
          type="button"
          className="z-button z-button--primary"
          data-testid="member-skill-contract-save"
          disabled={!canSaveContract(props.note, saving)}
          onClick={() => void save()}
        >
          {saving ? t('Saving', '保存中') : t('Save', '保存')}
        </button>
      </div>
    </section>
  );
}
