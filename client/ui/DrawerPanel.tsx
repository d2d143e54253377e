import { useEffect, useRef, type KeyboardEvent, type ReactNode } from 'react';
import './DrawerPanel.css';

const FOCUSABLE =
  'a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

export interface DrawerPanelProps {
  /** Id of the element inside `heading` that names the dialog. */
  titleId: string;
  /** The header's text, left of the close button. */
  heading: ReactNode;
  closeLabel: string;
  onClose(): void;
  width: number;
  testId: string;
  busy?: boolean;
  /** Stacks the panel above the frame's other drawers. */
  raised?: boolean;
  /** Stands under the scrolling content. */
  footer?: ReactNode;
  /** Data attributes of the outer element. */
  marks?: Record<`data-${string}`, string>;
  children?: ReactNode;
}

/**
 * A modal panel from the right, under the title bar, over a dimming backdrop: the frame's
 * drawers and the task audit use it. Focus moves into it when it opens and back where it was
 * when it closes; Tab stays inside.
 */
export function DrawerPanel({
  titleId,
  heading,
  closeLabel,
  onClose,
  width,
  testId,
  busy,
  raised = false,
  footer,
  marks,
  children,
}: DrawerPanelProps) {
  const panel = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const previous = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    panel.current?.focus({ preventScroll: true });
    return () => {
      if (previous && previous.isConnected) previous.focus({ preventScroll: true });
    };
  }, []);

  const keepFocusInside = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key !== 'Tab' || !panel.current) return;
    const focusable = panel.current.querySelectorAll<HTMLElement>(FOCUSABLE);
    if (focusable.length === 0) return;
    const first = focusable[0];
    const last = focusable[focusable.length - 1];
    const active = document.activeElement;
    if (event.shiftKey && (active === first || active === panel.current)) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && active === last) {
      event.preventDefault();
      first.focus();
    }
  };

  return (
    <div className={raised ? 'z-drawer z-drawer--raised' : 'z-drawer'} {...marks}>
      <div className="z-drawer__backdrop" aria-hidden="true" onClick={onClose} />
      <div
        ref={panel}
        className="z-drawer__panel"
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        aria-busy={busy}
        tabIndex={-1}
        onKeyDown={keepFocusInside}
        style={{ width: `min(${width}px, 100vw)` }}
        data-testid={testId}
      >
        <header className="z-drawer__header">
          {heading}
          <button
            type="button"
            className="z-drawer__close"
            aria-label={closeLabel}
            title={closeLabel}
            onClick={onClose}
          >
            ×
          </button>
        </header>
        {/* Focusable so keyboard users can scroll long content. */}
        <div className="z-drawer__content" tabIndex={0}>
          {children}
        </div>
        {footer}
      </div>
    </div>
  );
}
