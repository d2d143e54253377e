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
  /** The drawer's content, loaded with its own chunk when the drawer first opens (lazyView). */
  body?: LazyExoticComponent<ComponentType<object>>;
  /** The line under the title, when it depends on data; loaded with the body. */
  subtitle?: LazyExoticComponent<ComponentType<object>>;
}

const teamActivity = () => import('../team/TeamActivityDrawer');
const members = () => import('../team/MembersDrawer');
const companyGoals = () => import('../team/CompanyGoalsDrawer');

// The drawers of the workspace screens, opened by key (`setOpenDrawer`). A drawer without a
// body yet still opens with its title.
const DRAWERS: readonly WorkspaceDrawer[] = [
  { key: 'memory', title: 'Memory', titleZh: '记忆', width: 420 },
  { key: 'artifacts', title: 'Outputs', titleZh: '成果', width: 440 },
  {
    key: 'neural',
    title: 'Team activity',
    titleZh: '团队动态',
    width: 380,
    body: lazyView(teamActivity, 'TeamActivityDrawer'),
    subtitle: lazyView(teamActivity, 'TeamActivitySubtitle'),
  },
  {
    key: 'members',
    title: 'Members',
    titleZh: '成员',
    width: 380,
    body: lazyView(members, 'MembersDrawer'),
    subtitle: lazyView(members, 'MembersSubtitle'),
  },
  { key: 'templates', title: 'Templates', titleZh: '模板', width: 380 },
  {
    key: 'company',
    title: 'Company goals',
    titleZh: '公司目标',
    width: 380,
    body: lazyView(companyGoals, 'CompanyGoalsDrawer'),
    subtitle: lazyView(companyGoals, 'CompanyGoalsSubtitle'),
  },
  { key: 'connectors', title: 'Connected tools', titleZh: '外部工具', width: 460 },
  { key: 'schedules', title: 'Scheduled tasks', titleZh: '定时交办', width: 460 },
  { key: 'workflow', title: 'Workflow', titleZh: '流程编排', width: 560 },
];

export function WorkspaceDrawers() {
  const locale = useAppStore((s) => s.locale);
  const loading = localText('Loading…', '加载中…', locale);
  return (
    <>
      {DRAWERS.map(({ key, title, titleZh, width, body: Body, subtitle: Subtitle }) => (
        <DrawerFrame
          key={key}
          drawerKey={key}
          title={title}
          titleZh={titleZh}
          width={width}
          subtitle={
            Subtitle ? (
              <Suspense fallback={null}>
                <Subtitle />
              </Suspense>
            ) : undefined
          }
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
