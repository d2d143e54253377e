interface Props {
  icon: string;
  label: string;
  value?: string;
  testId: string;
  /** Red label and no "›": actions that take the chat away. */
  danger?: boolean;
  onPress(): void;
}

/** One row of the chat information page: icon, label, value at the right. */
export function InfoRow({ icon, label, value, testId, danger = false, onPress }: Props) {
  return (
    <button
      type="button"
      className={danger ? 'zt-info-row zt-info-row--danger' : 'zt-info-row'}
      data-testid={testId}
      onClick={onPress}
    >
      <span className="zt-info-row__icon" aria-hidden="true">
        {icon}
      </span>
      <span className="zt-info-row__label">{label}</span>
      {value !== undefined && <span className="zt-info-row__value">{value}</span>}
      {!danger && (
        <span className="zt-info-row__chevron" aria-hidden="true">
          ›
        </span>
      )}
    </button>
  );
}
