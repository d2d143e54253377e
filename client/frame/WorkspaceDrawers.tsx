import { Suspense, type ComponentType, type LazyExoticComponent } from 'react';
import { localText, useAppStore } from '../core';
import { DrawerFrame } from './DrawerFrame';
import { InlineStatusBox } from './InlineStatusBox';
import { lazyView } from './lazyView';

interface WorkspaceDrawer {
  key: string;
  title: string;
  titleZh: string;
  width: number;
  /** English and Chinese line under the title. */
  subtitle?: readonly [string, string];
  /** The drawer's content, loaded with its own chunk when the drawer first opens (lazyView). */
  body?: LazyExoticComponent<ComponentType<object>>;
}

const TemplatesDrawer = lazyView(() => import('../chats/TemplatesDrawer'), 'TemplatesDrawer');
const WorkflowDrawer = lazyView(() => import('../team/WorkflowDrawer'), 'WorkflowDrawer');

// The drawers of the workspace screens, opened by key (`setOpenDrawer`). A drawer without a
// body yet still opens with its title.
const DRAWERS: readonly WorkspaceDrawer[] = [
  { key: 'memory', title: 'Memory', titleZh: '记忆', width: 420 },
  { key: 'artifacts', title: 'Outputs', titleZh: '成果', width: 440 },
  { key: 'neural', title: 'Team activity', titleZh: '团队动态', width: 380 },
  { key: 'members', title: 'Members', titleZh: '成员', width: 380 },
  {
    key: 'templates',
    title: 'Templates',
    titleZh: '模板',
    width: 380,
    subtitle: ['Reusable prompts and workflows', '复用提示词与流程'],
    body: TemplatesDrawer,
  },
  { key: 'company', title: 'Company goals', titleZh: '公司目标', width: 380 },
  { key: 'connectors', title: 'Connected tools', titleZh: '外部工具', width: 460 },
  { key: 'schedules', title: 'Scheduled tasks', titleZh: '定时交办', width: 460 },
  {
    key: 'workflow',
    title: 'Workflow',
    titleZh: '流程编排',
    width: 560,
    subtitle: ['How this chat hands work across AI and humans', '当前群聊如何在 AI 和真人之间接力'],
    body: WorkflowDrawer,
  },
];

export function WorkspaceDrawers() {
  const locale = useAppStore((s) => s.locale);
  const loading = localText('Loading…', '加载中…', locale);
  return (
    <>
      {DRAWERS.map(({ key, title, titleZh, width, subtitle, body: Body }) => (
        <DrawerFrame
          key={key}
          drawerKey={key}
          title={title}
          titleZh={titleZh}
          width={width}
          subtitle={subtitle ? localText(subtitle[0], subtitle[1], locale) : undefined}
        >
          {Body ? (
            <Suspense fallback={<InlineStatusBox>{loading}</InlineStatusBox>}>
              <Body />
            </Suspense>
          ) : (
            <InlineStatusBox>{localText('Coming soon.', '即将推出。', locale)}</InlineStatusBox>
          )}
        </DrawerFrame>
      ))}
    </>
  );
}
