import type { ReactNode } from 'react';
import './shared.css';

export interface SettingRowProps {
  label: ReactNode;
  children: ReactNode;
  /** Id of the label element, so the control can name itself with aria-labelledby. */
  labelId?: string;
  testId?: string;
}

export function SettingRow({ label, children, labelId, testId }: SettingRowProps) {
  return (
    <div className="z-setting-row" data-testid={testId}>
      <span className="z-setting-row__label" id={labelId}>
        {label}
      </span>
      <div className="z-setting-row__control">{children}</div>
    </div>
  );
}
