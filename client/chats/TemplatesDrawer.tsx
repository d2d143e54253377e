import { useQuery, useQueryClient, type QueryClient } from '@tanstack/react-query';
import {
  bilingualText,
  cacheFamily,
  cacheKeys,
  errorText,
  localText,
  navigate,
  paths,
  useAppStore,
  type TaskTemplate,
} from '../core';
import { InlineStatusBox, useToast, type ToastCalls } from '../ui';
import { chatsApi } from './api';
import {
  ALL_CATEGORIES,
  templateCategories,
  templateRunLine,
  visibleTemplates,
} from './templateRules';
import { useTemplatesDrawerState } from './templatesDrawerState';
import './TemplatesDrawer.css';

const noTemplates: TaskTemplate[] = [];

/** Starts a new chat from the template and shows it on the chats page; survives the drawer closing. */
async function startTemplate(template: TaskTemplate, queryClient: QueryClient, toast: ToastCalls) {
  const drawer = useTemplatesDrawerState.getState();
  if (drawer.starting) return;
  drawer.setStarting(true);
  const { backendUrl, currentProjectId, locale } = useAppStore.getState();
  const title = bilingualText(template.title, locale);
  try {
    const started = await chatsApi.startFromTemplate(backendUrl, template.id, {
      projectId: currentProjectId,
      title,
      category: template.category,
    });
    const store = useAppStore.getState();
    store.setCurrent({
      projectId: started.projectId || currentProjectId || null,
      sessionId: started.sessionId,
      memberId: null,
    });
    void queryClient.invalidateQueries({ queryKey: cacheFamily('workspace-home') });
    void queryClient.invalidateQueries({
      queryKey: cacheKeys.chatDetail(backendUrl, started.sessionId),
    });
    void queryClient.invalidateQueries({
      queryKey: cacheKeys.chatTasks(backendUrl, started.sessionId),
    });
    if (store.openDrawer === 'templates') store.setOpenDrawer(null);
    navigate(paths.chats());
    toast.success(localText(`Started ${title}`, `已启动「${title}」`, locale));
  } catch (error) {
    toast.error(
      localText(
        `Template start failed: ${errorText(error)}`,
        `模板启动失败: ${errorText(error)}`,
        locale,
      ),
    );
  } finally {
    useTemplatesDrawerState.getState().setStarting(false);
  }
}

export function TemplatesDrawer() {
  const locale = useAppStore((s) => s.locale);
  const backendUrl = useAppStore((s) => s.backendUrl);
  const search = useTemplatesDrawerState((s) => s.search);
  const category = useTemplatesDrawerState((s) => s.category);
  const starting = useTemplatesDrawerState((s) => s.starting);
  const setSearch = useTemplatesDrawerState((s) => s.setSearch);
  const setCategory = useTemplatesDrawerState((s) => s.setCategory);
  const queryClient = useQueryClient();
  const toast = useToast();
  const t = (en: string, zh: string) => localText(en, zh, locale);

  // Mounted only while the drawer is open, so the list is read only then.
  const templates = useQuery({
    queryKey: cacheKeys.templates(backendUrl),
    queryFn: () => chatsApi.listTemplates(backendUrl),
  });
  const all = templates.data ?? noTemplates;
  const shown = visibleTemplates(all, category, search, locale);

  let status = null;
  if (templates.isPending) {
    status = <InlineStatusBox>{t('Loading templates...', '正在读取模板...')}</InlineStatusBox>;
  } else if (templates.isError && !templates.data) {
    status = (
      <InlineStatusBox tone="danger">
        {t('Templates request failed.', '模板请求失败。')}
      </InlineStatusBox>
    );
  } else if (shown.length === 0) {
    status = <InlineStatusBox>{t('No matching templates.', '没有匹配模板。')}</InlineStatusBox>;
  }

  return (
    <div className="zc-tpl" data-testid="native-templates-drawer">
      <input
        className="z-input"
        type="search"
        data-testid="native-template-search"
        value={search}
        placeholder={t('Search templates', '搜索模板')}
        aria-label={t('Search templates', '搜索模板')}
        onChange={(e) => setSearch(e.target.value)}
      />
      <div className="zc-tpl-chips" role="group" aria-label={t('Template categories', '模板分类')}>
        {templateCategories(all).map((c) => (
          <button
            key={c}
            type="button"
            className="zc-tpl-chip"
            data-testid="native-template-category"
            data-category={c}
            aria-pressed={c === category}
            onClick={() => setCategory(c)}
          >
            {c === ALL_CATEGORIES ? t('All', '全部') : bilingualText(c, locale)}
          </button>
        ))}
      </div>
      {status}
      {shown.map((template, index) => {
        const title = bilingualText(template.title, locale);
        return (
          <article
            key={`${template.category}:${template.id}:${index}`}
            className="zc-tpl-card"
            data-testid="native-template-item"
            data-template-id={template.id}
          >
            <div className="zc-tpl-head">
              <div className="zc-tpl-titles">
                <h3 className="zc-tpl-title">{title}</h3>
                <span className="zc-tpl-category">{bilingualText(template.category, locale)}</span>
              </div>
              <button
                type="button"
                className="z-button z-button--primary zc-tpl-use"
                data-testid="native-template-use"
                disabled={starting}
                aria-label={starting ? undefined : t(`Use ${title}`, `使用 ${title}`)}
                onClick={() => void startTemplate(template, queryClient, toast)}
              >
                {starting ? t('Starting', '启动中') : t('Use', '使用')}
              </button>
            </div>
            <p className="zc-tpl-description">{bilingualText(template.description, locale)}</p>
            <p className="zc-tpl-meta">{templateRunLine(template, locale)}</p>
          </article>
        );
      })}
    </div>
  );
}
