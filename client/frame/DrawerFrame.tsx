import { useId, type ReactNode } from 'react';
import { localText, useAppStore, type DrawerKey } from '../core';
import { DrawerPanel } from '../ui';

export interface DrawerFrameProps {
  drawerKey: DrawerKey;
  title: string;
  titleZh: string;
  /** Already in the current locale. */
  subtitle?: ReactNode;
  width?: number;
  children?: ReactNode;
}

// Every drawer slides in through this frame; it draws nothing unless its key is the open drawer.
export function DrawerFrame(props: DrawerFrameProps) {
  const open = useAppStore((s) => s.openDrawer === props.drawerKey);
  return open ? <OpenDrawer {...props} /> : null;
}

function OpenDrawer({
  drawerKey,
  title,
  titleZh,
  subtitle,
  width = 380,
  children,
}: DrawerFrameProps) {
  const locale = useAppStore((s) => s.locale);
  const setOpenDrawer = useAppStore((s) => s.setOpenDrawer);
  const titleId = useId();
  return (
    <DrawerPanel
      titleId={titleId}
      closeLabel={localText('Close panel', '关闭面板', locale)}
      onClose={() => setOpenDrawer(null)}
      width={width}
      testId={`native-${drawerKey}-drawer-shell`}
      marks={{ 'data-drawer-key': drawerKey }}
      heading={
        <div className="z-drawer__titles">
          <h2
            className="z-drawer__title"
            id={titleId}
            data-testid={`native-${drawerKey}-drawer-title`}
          >
            {localText(title, titleZh, locale)}
          </h2>
          {subtitle ? <p className="z-drawer__subtitle">{subtitle}</p> : null}
        </div>
      }
    >
      {children}
    </DrawerPanel>
  );
}
