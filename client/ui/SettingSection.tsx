import type { ReactNode } from 'react';
import './shared.css';

export interface SettingSectionProps {
  caption: string;
  children: ReactNode;
  testId?: string;
}

export function SettingSection({ caption, children, testId }: SettingSectionProps) {
  return (
    <section className="z-setting-section" data-testid={testId}>
      <h3 className="z-setting-section__caption">{caption}</h3>
      <div className="z-setting-section__rows">{children}</div>
    </section>
  );
}
