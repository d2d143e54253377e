import { bilingualText, localText, type Locale, type SessionAgent } from '../core';
import { Pulse } from '../ui';
import type { MemberProfile, TrainingRecord } from './memberProfile';

interface Props {
  locale: Locale;
  profile: MemberProfile;
  teammate?: SessionAgent;
  memorySummary: string;
  training: TrainingRecord | null;
  priorityCount: number;
  receiptCount: number;
  onTrain(): void;
}

/** Who the AI is, what it is doing, and what it has been taught in this chat. */
export function MemberHero(props: Props) {
  const { locale, profile, teammate } = props;
  const t = (en: string, zh: string) => localText(en, zh, locale);
  const busy = !!teammate && teammate.state !== 'idle';
  const note =
    bilingualText(props.training?.summaryText, locale) ||
    bilingualText(props.memorySummary.trim(), locale);
  return (
    <>
      <section className="zm-hero" aria-label={profile.name}>
        <div className="zm-hero__tile" aria-hidden="true">
          {profile.avatar}
          {busy ? <Pulse className="zt-pulse" /> : null}
        </div>
        <h2 className="zm-hero__name">{profile.name}</h2>
        <p className="zm-hero__role">
          {bilingualText(profile.role, locale)} · {profile.professionLabel}
        </p>
        {busy ? (
          <p className="zm-hero__pill">
            <Pulse className="zm-dot" />
            {teammate.state}
            {teammate.currentTaskTitle ? ` · ${teammate.currentTaskTitle}` : ''}
          </p>
        ) : null}
      </section>

      {teammate?.lastGrowth ? (
        <section className="zm-card">
          <h3 className="zm-card__caption">{t('Recently learned about you', '最近多懂你的事')}</h3>
          <p>✦ {teammate.lastGrowth}</p>
        </section>
      ) : null}

      <section className="zm-card zm-card--row">
        <div className="zm-card__body">
          <h3 className="zm-card__caption">{t('Memory & training', '记忆与训练')}</h3>
          <p>
            {note ||
              t(
                'No dedicated training note yet. Save useful messages or edit session memory to teach this AI how to work with you.',
                '还没有专属训练笔记。可以把有用消息写入记忆，或编辑会话记忆来训练它怎么配合你。',
              )}
          </p>
          <p className="zm-muted">
            {t(
              `${props.priorityCount} priority memories · ${props.receiptCount} task receipts`,
              `${props.priorityCount} 条优先记忆 · ${props.receiptCount} 条任务回执`,
            )}
          </p>
        </div>
        <button
          type="button"
          className="z-button z-button--ghost"
          data-testid="member-train-action"
          onClick={props.onTrain}
        >
          {t('Train', '训练')}
        </button>
      </section>
    </>
  );
}
