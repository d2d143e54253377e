import { useId, useRef, type ReactNode } from 'react';
import { localText, useAppStore } from '../core';
import { useModalFocus } from './useModalFocus';
import './DrawerFrame.css';

export interface DrawerFrameProps {
  drawerKey: string;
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
  return open ? <DrawerPanel {...props} /> : null;
}

function DrawerPanel({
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
  const panel = useRef<HTMLDivElement>(null);
  const keepFocusInside = useModalFocus(panel);
  const close = () => setOpenDrawer(null);
  const closeLabel = localText('Close panel', '关闭面板', locale);

  return (
    <div className="z-drawer" data-drawer-key={drawerKey}>
      <div className="z-drawer__backdrop" aria-hidden="true" onClick={close} />
      <div
        ref={panel}
        className="z-drawer__panel"
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        tabIndex={-1}
        onKeyDown={keepFocusInside}
        style={{ width: `min(${width}px, 100vw)` }}
        data-testid={`native-${drawerKey}-drawer-shell`}
      >
        <header className="z-drawer__header">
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
          <button
            type="button"
            className="z-drawer__close"
            aria-label={closeLabel}
            title={closeLabel}
            onClick={close}
          >
            ×
          </button>
        </header>
        {/* Focusable so keyboard users can scroll long content. */}
        <div className="z-drawer__content" tabIndex={0}>
          {children}
        </div>
      </div>
    </div>
  );
}
