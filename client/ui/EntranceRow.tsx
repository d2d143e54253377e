import { useId } from 'react';
import './styles/tones.css';
import './EntranceRow.css';

export type EntranceTint = 'amber' | 'purple' | 'warning' | 'info' | 'brand' | 'slate' | 'danger';

export interface EntranceRowProps {
  icon: string;
  tint: EntranceTint;
  /** Also the row's accessible name and tooltip. */
  label: string;
  sub?: string;
  /** Muted text at the right end. */
  value?: string;
  /** A brand-coloured count at the right end. */
  badge?: number;
  chevron?: boolean;
  danger?: boolean;
  disabled?: boolean;
  testId?: string;
  onClick(): void;
}

// A full-width row leading somewhere: the Discover and Me pages are lists of these. The button
// itself holds only the label, so its name is what it shows; it stretches over the whole row,
// and the sub-line and value describe it.
export function EntranceRow({
  icon,
  tint,
  label,
  sub,
  value,
  badge,
  chevron = true,
  danger = false,
  disabled = false,
  testId,
  onClick,
}: EntranceRowProps) {
  const id = useId();
  const described = [sub ? `${id}-sub` : '', value ? `${id}-value` : ''].filter(Boolean).join(' ');
  return (
    <div
      className={`zw-entrance${danger ? ' zw-entrance--danger' : ''}${disabled ? ' zw-entrance--disabled' : ''}`}
      data-testid={testId}
    >
      <span className={`zw-entrance__icon zw-tint--${tint}`} aria-hidden="true">
        {icon}
      </span>
      <span className="zw-entrance__text">
        <button
          type="button"
          className="zw-entrance__button"
          title={label}
          aria-describedby={described || undefined}
          disabled={disabled}
          onClick={onClick}
        >
          {label}
        </button>
        {sub ? (
          <span className="zw-two-lines" id={`${id}-sub`}>
            {sub}
          </span>
        ) : null}
      </span>
      {value ? (
        <span className="zw-entrance__value" id={`${id}-value`}>
          {value}
        </span>
      ) : null}
      {badge !== undefined && badge > 0 ? (
        <span className="zw-entrance__badge" data-testid={testId ? `${testId}-badge` : undefined}>
          {badge}
        </span>
      ) : null}
      {chevron ? (
        <span className="zw-entrance__chevron" aria-hidden="true">
          ›
        </span>
      ) : null}
    </div>
  );
}
