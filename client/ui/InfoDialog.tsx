import { useEffect, useId, useRef, type ReactNode } from 'react';
import './InfoDialog.css';

interface Props {
  title: string;
  text: string;
  onClose(): void;
  /** The field or buttons of the dialog; the first focusable control takes the focus. */
  children: ReactNode;
  testId?: string;
  /** On narrow layouts the dialog sits at the bottom of the screen, as a sheet. */
  sheetWhenNarrow?: boolean;
}

/** A small modal dialog over the page: Escape and the backdrop close it. */
export function InfoDialog({ title, text, onClose, children, testId, sheetWhenNarrow }: Props) {
  const titleId = useId();
  const textId = useId();
  const panel = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const previous = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const first = panel.current?.querySelector<HTMLElement>('input, button:not([disabled])');
    (first ?? panel.current)?.focus();
    return () => {
      if (previous && previous.isConnected) previous.focus({ preventScroll: true });
    };
  }, []);

  return (
    <div className={sheetWhenNarrow ? 'zt-dialog zt-dialog--sheet' : 'zt-dialog'}>
      <div className="zt-dialog__backdrop" aria-hidden="true" onClick={onClose} />
      <div
        ref={panel}
        className="zt-dialog__panel"
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        aria-describedby={textId}
        tabIndex={-1}
        data-testid={testId}
        onKeyDown={(e) => {
          if (e.key !== 'Escape') return;
          e.stopPropagation();
          onClose();
        }}
      >
        <h2 className="zt-dialog__title" id={titleId}>
          {title}
        </h2>
        <p className="zt-dialog__text" id={textId}>
          {text}
        </p>
        {children}
      </div>
    </div>
  );
}
