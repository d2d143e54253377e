import type { ReactNode } from 'react';
import { useToastStore } from './toasts';
import './ToastLayer.css';

// Drawn at the root, outside the sign-in gate, so toasts survive sign-in and sign-out.
export function ToastLayer({ children }: { children?: ReactNode }) {
  const toasts = useToastStore((s) => s.toasts);
  return (
    <>
      {children}
      <div className="z-toasts" data-testid="native-toasts">
        {toasts.map((t) => (
          <div
            key={t.id}
            className={`z-toast z-toast--${t.tone}`}
            role={t.tone === 'error' ? 'alert' : 'status'}
            data-testid="native-toast"
            data-tone={t.tone}
          >
            {t.text}
          </div>
        ))}
      </div>
    </>
  );
}
