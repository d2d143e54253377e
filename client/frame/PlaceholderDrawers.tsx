import { localText, useAppStore } from '../core';
import { DrawerFrame } from './DrawerFrame';
import { InlineStatusBox } from './InlineStatusBox';

// Drawers whose screens come with later work: each still opens on its key with its title.
const LATER_DRAWERS: readonly { key: string; title: string; titleZh: string; width: number }[] = [
  { key: 'memory', title: 'Memory', titleZh: '记忆', width: 420 },
  { key: 'artifacts', title: 'Outputs', titleZh: '成果', width: 440 },
  { key: 'neural', title: 'Team activity', titleZh: '团队动态', width: 380 },
  { key: 'members', title: 'Members', titleZh: '成员', width: 380 },
  { key: 'templates', title: 'Templates', titleZh: '模板', width: 380 },
  { key: 'company', title: 'Company goals', titleZh: '公司目标', width: 380 },
  { key: 'connectors', title: 'Connected tools', titleZh: '外部工具', width: 460 },
  { key: 'schedules', title: 'Scheduled tasks', titleZh: '定时交办', width: 460 },
  { key: 'workflow', title: 'Workflow', titleZh: '流程编排', width: 560 },
];

export function PlaceholderDrawers() {
  const locale = useAppStore((s) => s.locale);
  return (
    <>
      {LATER_DRAWERS.map((d) => (
        <DrawerFrame
          key={d.key}
          drawerKey={d.key}
          title={d.title}
          titleZh={d.titleZh}
          width={d.width}
        >
          <InlineStatusBox>{localText('Coming soon.', '即将推出。', locale)}</InlineStatusBox>
        </DrawerFrame>
      ))}
    </>
  );
}
