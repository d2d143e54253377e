import { useEffect, useRef, useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { create } from 'zustand';
import {
  bilingualText,
  cacheFamily,
  cacheKeys,
  errorText,
  localText,
  useAppStore,
  type CompanyProfile,
  type PriorityStatus,
} from '../core';
import { InlineStatusBox, SettingSection, useToast } from '../ui';
import { goalsApi } from './api';
import { goalsEdits, PRIORITY_STATUSES, profileChanged, withNewEntry } from './goalsEditing';
import '../ui/styles/WorkspaceScreens.css';

export function CompanyGoalsSubtitle() {
  const locale = useAppStore((s) => s.locale);
  return localText('What you want your AI team to optimize for', '你希望 AI 帮你优化的事', locale);
}

interface GoalsDraft {
  /** Server address and project the copy belongs to. */
  scope: string;
  /** The profile the read delivered when the copy was last edited. */
  delivered: CompanyProfile;
  copy: CompanyProfile;
}

// The copy being edited outlives the drawer: reopening it shows what was typed, until the
// read delivers a profile that differs from the one the edits started from.
const useGoalsDraft = create<{ draft: GoalsDraft | null }>(() => ({ draft: null }));

const STATUS_LABELS: Record<PriorityStatus, [string, string]> = {
  now: ['Now', '当前'],
  next: ['Next', '下一步'],
  later: ['Later', '之后'],
};

export function CompanyGoalsDrawer() {
  const url = useAppStore((s) => s.backendUrl);
  const projectId = useAppStore((s) => s.currentProjectId);
  const sessionId = useAppStore((s) => s.currentSessionId);
  const locale = useAppStore((s) => s.locale);
  const t = (en: string, zh: string) => localText(en, zh, locale);
  const toast = useToast();
  const cache = useQueryClient();
  const read = useQuery({
    queryKey: cacheKeys.companyGoals(url, projectId),
    queryFn: () => goalsApi.companyGoals(url, projectId),
  });
  const [saving, setSaving] = useState(false);
  const saveRunning = useRef(false);
  const scope = `${url}|${projectId ?? ''}`;
  const draft = useGoalsDraft((st) => (st.draft?.scope === scope ? st.draft : null));
  const delivered = read.data;
  // A delivery that differs from the one the edits started from wins, unsaved edits included.
  const copy =
    delivered && (!draft || profileChanged(draft.delivered, delivered))
      ? delivered
      : (draft?.copy ?? null);

  // Edits overtaken by a newer delivery are gone for good, also if that delivery is undone later.
  useEffect(() => {
    if (delivered && draft && profileChanged(draft.delivered, delivered)) {
      useGoalsDraft.setState({ draft: null });
    }
  }, [delivered, draft]);

  const edit = (next: CompanyProfile) => {
    if (!delivered) return;
    useGoalsDraft.setState({ draft: { scope, delivered, copy: next } });
  };

  const save = async () => {
    if (!copy || saveRunning.current) return;
    saveRunning.current = true;
    setSaving(true);
    try {
      const saved = await goalsApi.saveCompanyGoals(url, { ...copy, projectId });
      edit(saved);
      await Promise.all([
        cache.invalidateQueries({ queryKey: cacheFamily('native-company-goals') }),
        cache.invalidateQueries({ queryKey: cacheKeys.projectMemory(url, projectId) }),
        cache.invalidateQueries({ queryKey: cacheKeys.chatDetail(url, sessionId) }),
      ]);
      toast.success(t('Company goals saved', '公司目标已保存'));
    } catch (error) {
      toast.error(t(`Save failed: ${errorText(error)}`, `保存失败: ${errorText(error)}`));
    } finally {
      saveRunning.current = false;
      setSaving(false);
    }
  };

  let content;
  if (copy) {
    content = (
      <GoalsForm profile={copy} onChange={edit} saving={saving} onSave={() => void save()} />
    );
  } else if (read.isError) {
    content = (
      <InlineStatusBox tone="danger">
        {t('Company goals request failed.', '公司目标请求失败。')}
      </InlineStatusBox>
    );
  } else {
    content = (
      <InlineStatusBox>{t('Loading company goals...', '正在读取公司目标...')}</InlineStatusBox>
    );
  }
  return (
    <div className="zw-drawer" data-testid="native-company-drawer">
      {content}
    </div>
  );
}

interface GoalsFormProps {
  profile: CompanyProfile;
  saving: boolean;
  onChange(profile: CompanyProfile): void;
  onSave(): void;
}

function GoalsForm({ profile, saving, onChange, onSave }: GoalsFormProps) {
  const locale = useAppStore((s) => s.locale);
  const t = (en: string, zh: string) => localText(en, zh, locale);
  const shown = (text: string | undefined) => bilingualText(text ?? '', locale);

  return (
    <form
      className="zw-goals"
      onSubmit={(event) => {
        event.preventDefault();
        onSave();
      }}
    >
      <SettingSection caption={t('Vision', '愿景')}>
        <textarea
          className="z-input zw-goals__area"
          rows={2}
          aria-label={t('Vision', '愿景')}
          value={shown(profile.vision)}
          onChange={(e) => onChange(goalsEdits.vision(profile, e.target.value))}
          data-testid="native-company-vision"
        />
      </SettingSection>
      <SettingSection caption={t('Mission', '使命')}>
        <textarea
          className="z-input zw-goals__area"
          rows={2}
          aria-label={t('Mission', '使命')}
          placeholder={t(
            'What the AI team should optimize every day...',
            'AI 小队每天应该优化什么...',
          )}
          value={shown(profile.mission)}
          onChange={(e) => onChange(goalsEdits.mission(profile, e.target.value))}
          data-testid="native-company-mission"
        />
      </SettingSection>
      <SettingSection caption={t('Values', '价值观')}>
        {profile.values.map((value, i) => (
          <input
            key={i}
            className="z-input"
            aria-label={`${t('Value', '价值观')} ${i + 1}`}
            value={shown(value)}
            onChange={(e) => onChange(goalsEdits.value(profile, i, e.target.value))}
            data-testid="native-company-value"
          />
        ))}
        <button
          type="button"
          className="zw-goals__add"
          onClick={() => onChange(withNewEntry(profile, 'values', useAppStore.getState().locale))}
          data-testid="native-company-add-value"
        >
          {t('+ Add value', '+ 添加价值观')}
        </button>
      </SettingSection>
      <SettingSection caption={t('Priorities', '优先级')}>
        {profile.priorities.map((priority, i) => (
          <div key={i} className="zw-goals__card" data-testid="native-company-priority">
            <select
              className="z-input zw-goals__status"
              aria-label={`${t('Priority status', '优先级状态')} ${i + 1}`}
              value={priority.status}
              onChange={(e) =>
                onChange(goalsEdits.priorityStatus(profile, i, e.target.value as PriorityStatus))
              }
              data-testid="native-company-priority-status"
            >
              {PRIORITY_STATUSES.map((status) => (
                <option key={status} value={status}>
                  {t(...STATUS_LABELS[status])}
                </option>
              ))}
            </select>
            <input
              className="z-input"
              aria-label={`${t('Priority', '优先级')} ${i + 1}`}
              value={shown(priority.title)}
              onChange={(e) => onChange(goalsEdits.priorityTitle(profile, i, e.target.value))}
              data-testid="native-company-priority-title"
            />
          </div>
        ))}
        <button
          type="button"
          className="zw-goals__add"
          onClick={() =>
            onChange(withNewEntry(profile, 'priorities', useAppStore.getState().locale))
          }
          data-testid="native-company-add-priority"
        >
          {t('+ Add priority', '+ 添加优先级')}
        </button>
      </SettingSection>
      <SettingSection caption={t('Goals', '目标')}>
        {profile.goals.map((goal, i) => (
          <div key={i} className="zw-goals__card" data-testid="native-company-goal">
            <input
              className="z-input"
              aria-label={`${t('Goal', '目标')} ${i + 1}`}
              value={shown(goal.title)}
              onChange={(e) => onChange(goalsEdits.goalTitle(profile, i, e.target.value))}
              data-testid="native-company-goal-title"
            />
            <input
              className="z-input"
              aria-label={`${t('Metric', '指标')} ${i + 1}`}
              placeholder={t('Metric', '指标')}
              value={shown(goal.metric)}
              onChange={(e) => onChange(goalsEdits.goalMetric(profile, i, e.target.value))}
              data-testid="native-company-goal-metric"
            />
          </div>
        ))}
        <button
          type="button"
          className="zw-goals__add"
          onClick={() => onChange(withNewEntry(profile, 'goals', useAppStore.getState().locale))}
          data-testid="native-company-add-goal"
        >
          {t('+ Add goal', '+ 添加目标')}
        </button>
      </SettingSection>
      <button
        type="submit"
        className="z-button z-button--primary z-button--block"
        disabled={saving}
        data-testid="native-company-save"
      >
        {saving ? t('Saving', '保存中') : t('Save company goals', '保存公司目标')}
      </button>
    </form>
  );
}
