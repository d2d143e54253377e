import type { ReactNode } from 'react';
import './shared.css';

export interface StatTileProps {
  caption: string;
  value: ReactNode;
  tone?: 'brand' | 'ink';
  testId?: string;
}

export function StatTile({ caption, value, tone = 'ink', testId }: StatTileProps) {
  return (
    <div className="z-stat-tile" data-testid={testId}>
      <div className="z-stat-tile__caption">{caption}</div>
      <div className={`z-stat-tile__value z-stat-tile__value--${tone}`}>{value}</div>
    </div>
  );
}
