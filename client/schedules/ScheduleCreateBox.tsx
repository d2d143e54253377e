import { useId, useState } from 'react';
import { localText, useAppStore } from '../core';
import { useScheduleDrawerState } from './scheduleDrawerState';
import { presetFor, SCHEDULE_PRESETS } from './scheduleRules';

export function ScheduleCreateBox({
  onCreate,
}: {
  onCreate(prompt: string, cron: string): Promise<void>;
}) {
  const locale = useAppStore((s) => s.locale);
  const prompt = useScheduleDrawerState((s) => s.newPrompt);
  const cron = useScheduleDrawerState((s) => s.newCron);
  const setState = useScheduleDrawerState((s) => s.set);
  const [creating, setCreating] = useState(false);
  const captionId = useId();
  const t = (en: string, zh: string) => localText(en, zh, locale);
  const highlighted = presetFor(cron);

  const create = async () => {
    if (creating || prompt.trim() === '') return;
    setCreating(true);
    try {
      await onCreate(prompt, cron);
    } finally {
      setCreating(false);
    }
  };

  return (
    <section className="zw-box" aria-labelledby={captionId}>
      <div className="zw-caption" id={captionId}>
        {t('Create scheduled handoff', '新建定时交办')}
      </div>
      <textarea
        className="z-input zw-textarea"
        rows={3}
        value={prompt}
        placeholder={t(
          'Example: summarize sales blockers every Monday.',
          '例如：每周一整理销售跟进卡点。',
        )}
        aria-label={t('Scheduled prompt', '定时交办内容')}
        onChange={(e) => setState({ newPrompt: e.target.value })}
        data-testid="native-schedule-create-prompt"
      />
      <div className="zw-presets" role="group" aria-label={t('Presets', '常用时间')}>
        {SCHEDULE_PRESETS.map((p) => (
          <button
            key={p.id}
            type="button"
            className="zw-preset"
            aria-pressed={highlighted === p.id}
            onClick={() => setState({ newCron: p.cron })}
            data-preset-id={p.id}
          >
            {t(p.en, p.zh)}
          </button>
        ))}
      </div>
      <div className="zw-row">
        <input
          className="z-input z-input--mono zw-cron"
          value={cron}
          spellCheck={false}
          aria-label={t('Cron expression', 'Cron 表达式')}
          onChange={(e) => setState({ newCron: e.target.value })}
          data-testid="native-schedule-create-cron"
        />
        <button
          type="button"
          className="z-button z-button--primary"
          disabled={creating || prompt.trim() === ''}
          onClick={() => void create()}
          data-testid="native-schedule-create"
        >
          {creating ? t('Creating', '创建中') : t('Create', '创建')}
        </button>
      </div>
    </section>
  );
}
