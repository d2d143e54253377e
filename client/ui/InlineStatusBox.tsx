import type { ReactNode } from 'react';
import './shared.css';

export interface InlineStatusBoxProps {
  children: ReactNode;
  tone?: 'neutral' | 'danger';
  testId?: string;
}

// Empty, loading and error states inside drawers and panels.
export function InlineStatusBox({ children, tone = 'neutral', testId }: InlineStatusBoxProps) {
  return (
    <div
      className={`z-status-box z-status-box--${tone}`}
      role={tone === 'danger' ? 'alert' : 'status'}
      data-testid={testId}
    >
      {children}
    </div>
  );
}
