import { useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { createMemoryItem, deleteMemoryItem, errorText, localText, useAppStore } from '../core';
import { InlineStatusBox, StatTile, useToast } from '../ui';
import { useMemoryItems } from './queries';
import { useMemoryDrawerState } from './memoryDrawerState';
import { MemoryCard } from './MemoryCard';
import { drawerMemoryFields, memoryCounters } from './memoryRules';
import '../ui/styles/WorkspaceDrawerParts.css';

export function MemorySubtitle() {
  const locale = useAppStore((s) => s.locale);
  return <>{localText('Project memory used by your AI team', 'AI 小队使用的项目记忆', locale)}</>;
}

export function MemoryDrawer() {
  const locale = useAppStore((s) => s.locale);
  const projectId = useAppStore((s) => s.currentProjectId);
  const t = (en: string, zh: string) => localText(en, zh, locale);
  if (!projectId) {
    return (
      <div className="zw-drawer" data-testid="native-memory-drawer">
        <InlineStatusBox>
          {t(
            'Open a chat first so Zarnu can choose the right project memory.',
            '先打开一个聊天，Zarnu 才能定位对应项目记忆。',
          )}
        </InlineStatusBox>
      </div>
    );
  }
  return <ProjectMemory projectId={projectId} />;
}

function ProjectMemory({ projectId }: { projectId: string }) {
  const locale = useAppStore((s) => s.locale);
  const url = useAppStore((s) => s.backendUrl);
  const queryClient = useQueryClient();
  const toast = useToast();
  const draft = useMemoryDrawerState((s) => s.memoryDraft);
  const setState = useMemoryDrawerState((s) => s.set);
  const [saving, setSaving] = useState(false);
  const [deleting, setDeleting] = useState(false);
  const read = useMemoryItems();
  const t = (en: string, zh: string) => localText(en, zh, locale);
  const refresh = () =>
    void queryClient.invalidateQueries({ queryKey: ['native-memory-items', url, projectId] });

  const save = async () => {
    if (saving || draft.trim() === '') return;
    setSaving(true);
    try {
      const sessionId = useAppStore.getState().currentSessionId;
      await createMemoryItem(url, projectId, drawerMemoryFields(draft, sessionId));
      setState({ memoryDraft: '' });
      refresh();
      toast.success(t('Memory saved', '记忆已保存'));
    } catch (error) {
      const e = errorText(error);
      toast.error(t(`Save failed: ${e}`, `保存失败: ${e}`));
    } finally {
      setSaving(false);
    }
  };

  const remove = async (id: string) => {
    if (deleting) return;
    setDeleting(true);
    try {
      await deleteMemoryItem(url, id);
      refresh();
      toast.success(t('Memory removed', '记忆已删除'));
    } catch (error) {
      const e = errorText(error);
      toast.error(t(`Delete failed: ${e}`, `删除失败: ${e}`));
    } finally {
      setDeleting(false);
    }
  };

  const list = read.data ?? { items: [] };
  const counters = memoryCounters(list);

  return (
    <div className="zw-drawer" data-testid="native-memory-drawer">
      <div className="zw-figures zw-figures--four">
        <StatTile caption={t('Total', '全部')} value={counters.total} />
        <StatTile caption={t('Pinned', '置顶')} value={counters.pinned} tone="brand" />
        <StatTile caption={t('Private', '私有')} value={counters.privateCount} />
        <StatTile caption={t('Pending', '待审')} value={counters.pending} />
      </div>

      <section className="zw-box" aria-label={t('Add memory', '新增记忆')}>
        <div className="zw-caption">{t('Add memory', '新增记忆')}</div>
        <textarea
          className="z-input zw-textarea"
          rows={3}
          value={draft}
          placeholder={t(
            'Write a fact, preference, boundary, or decision for the AI team to remember.',
            '写下希望 AI 小队记住的事实、偏好、边界或决定。',
          )}
          aria-label={t('New memory', '新记忆')}
          onChange={(e) => setState({ memoryDraft: e.target.value })}
          data-testid="native-memory-add-input"
        />
        <button
          type="button"
          className="z-button z-button--primary z-button--block"
          disabled={saving || draft.trim() === ''}
          onClick={() => void save()}
          data-testid="native-memory-add"
        >
          {saving ? t('Saving', '保存中') : t('Save to memory', '存入记忆')}
        </button>
      </section>

      {read.isPending ? (
        <InlineStatusBox>{t('Loading memory...', '正在读取记忆...')}</InlineStatusBox>
      ) : read.isError && !read.data ? (
        <InlineStatusBox tone="danger">
          {t('Memory request failed.', '记忆请求失败。')}
        </InlineStatusBox>
      ) : list.items.length === 0 ? (
        <InlineStatusBox>
          {t(
            'No project memory yet. Add one above or create memory from an output.',
            '还没有项目记忆。可以在上方新增，也可以从成果转成记忆。',
          )}
        </InlineStatusBox>
      ) : (
        <ul className="zw-list">
          {list.items.map((item) => (
            <MemoryCard
              key={item.id}
              item={item}
              deleting={deleting}
              onDelete={() => void remove(item.id)}
            />
          ))}
        </ul>
      )}
    </div>
  );
}
