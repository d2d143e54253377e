import { Suspense, type ComponentType, type LazyExoticComponent } from 'react';
import { localText, useAppStore, type Locale } from '../core';
import { ClosedDrawerReads } from '../team/drawerQueries';
import { DrawerFrame } from './DrawerFrame';
import { InlineStatusBox } from './InlineStatusBox';
import { lazyView } from './lazyView';

type LazyPiece = LazyExoticComponent<ComponentType<object>>;

interface WorkspaceDrawer {
  key: string;
  title: string;
  titleZh: string;
  width: number;
  /** The drawer's content, loaded with its own chunk when the drawer first opens (lazyView). */
  body?: LazyPiece;
  /** The line under the title: a fixed English and Chinese pair, or a view from the body's module. */
  subtitle?: readonly [string, string] | LazyPiece;
}

const loadMemory = () => import('../team/MemoryDrawer');
const loadOutputs = () => import('../team/OutputsDrawer');
const loadConnectors = () => import('../team/ConnectorsDrawer');
const loadSchedules = () => import('../team/SchedulesDrawer');

// The drawers of the workspace screens, opened by key (`setOpenDrawer`). A drawer without a
// body yet still opens with its title.
const DRAWERS: readonly WorkspaceDrawer[] = [
  {
    key: 'memory',
    title: 'Memory',
    titleZh: '记忆',
    width: 420,
    body: lazyView(loadMemory, 'MemoryDrawer'),
    subtitle: lazyView(loadMemory, 'MemorySubtitle'),
  },
  {
    key: 'artifacts',
    title: 'Outputs',
    titleZh: '成果',
    width: 440,
    body: lazyView(loadOutputs, 'OutputsDrawer'),
    subtitle: lazyView(loadOutputs, 'OutputsSubtitle'),
  },
  { key: 'neural', title: 'Team activity', titleZh: '团队动态', width: 380 },
  { key: 'members', title: 'Members', titleZh: '成员', width: 380 },
  {
    key: 'templates',
    title: 'Templates',
    titleZh: '模板',
    width: 380,
    subtitle: ['Reusable prompts and workflows', '复用提示词与流程'],
    body: lazyView(() => import('../chats/TemplatesDrawer'), 'TemplatesDrawer'),
  },
  { key: 'company', title: 'Company goals', titleZh: '公司目标', width: 380 },
  {
    key: 'connectors',
    title: 'Connected tools',
    titleZh: '外部工具',
    width: 460,
    body: lazyView(loadConnectors, 'ConnectorsDrawer'),
    subtitle: lazyView(loadConnectors, 'ConnectorsSubtitle'),
  },
  {
    key: 'schedules',
    title: 'Scheduled tasks',
    titleZh: '定时交办',
    width: 460,
    body: lazyView(loadSchedules, 'SchedulesDrawer'),
    subtitle: lazyView(loadSchedules, 'SchedulesSubtitle'),
  },
  {
    key: 'workflow',
    title: 'Workflow',
    titleZh: '流程编排',
    width: 560,
    subtitle: ['How this chat hands work across AI and humans', '当前群聊如何在 AI 和真人之间接力'],
    body: lazyView(() => import('../team/WorkflowDrawer'), 'WorkflowDrawer'),
  },
];

function subtitleView(subtitle: WorkspaceDrawer['subtitle'], locale: Locale) {
  if (!subtitle) return undefined;
  if (Array.isArray(subtitle)) return localText(subtitle[0], subtitle[1], locale);
  const Subtitle = subtitle as LazyPiece;
  return (
    <Suspense fallback={null}>
      <Subtitle />
    </Suspense>
  );
}

export function WorkspaceDrawers() {
  const locale = useAppStore((s) => s.locale);
  const loading = localText('Loading…', '加载中…', locale);
  return (
    <>
      <ClosedDrawerReads />
      {DRAWERS.map(({ key, title, titleZh, width, body: Body, subtitle }) => (
        <DrawerFrame
          key={key}
          drawerKey={key}
          title={title}
          titleZh={titleZh}
          width={width}
          subtitle={subtitleView(subtitle, locale)}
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
