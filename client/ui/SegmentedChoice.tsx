import { useRef, type KeyboardEvent } from 'react';
import './shared.css';

export interface ChoiceOption<T extends string> {
  value: T;
  label: string;
}

export interface SegmentedChoiceProps<T extends string> {
  value: T;
  options: readonly ChoiceOption<T>[];
  onChange(value: T): void;
  labelledBy?: string;
  testId?: string;
}

// A radio group drawn as a pill; arrow keys move between options as in any radio group.
export function SegmentedChoice<T extends string>({
  value,
  options,
  onChange,
  labelledBy,
  testId,
}: SegmentedChoiceProps<T>) {
  const group = useRef<HTMLDivElement>(null);

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const step =
      event.key === 'ArrowRight' || event.key === 'ArrowDown'
        ? 1
        : event.key === 'ArrowLeft' || event.key === 'ArrowUp'
          ? -1
          : 0;
    if (!step) return;
    event.preventDefault();
    const index = options.findIndex((o) => o.value === value);
    const next = options[(index + step + options.length) % options.length];
    onChange(next.value);
    const button = group.current?.querySelector<HTMLButtonElement>(`[data-value="${next.value}"]`);
    button?.focus();
  };

  return (
    <div
      ref={group}
      className="z-segmented"
      role="radiogroup"
      aria-labelledby={labelledBy}
      data-testid={testId}
      data-value={value}
      onKeyDown={onKeyDown}
    >
      {options.map((option) => {
        const checked = option.value === value;
        return (
          <button
            key={option.value}
            type="button"
            role="radio"
            aria-checked={checked}
            tabIndex={checked ? 0 : -1}
            className="z-segmented__option"
            data-value={option.value}
            onClick={() => onChange(option.value)}
          >
            {option.label}
          </button>
        );
      })}
    </div>
  );
}
