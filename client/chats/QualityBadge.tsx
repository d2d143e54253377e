import { localText, useAppStore } from '../core';

interface Props {
  status: string;
  score?: number;
}

export function QualityBadge({ status, score }: Props) {
  const locale = useAppStore((s) => s.locale);
  const [text, tone] =
    status === 'PASS'
      ? [localText('QA passed', '质检通过', locale), 'brand']
      : status === 'BLOCKED'
        ? [localText('QA blocked', '质检阻断', locale), 'danger']
        : [localText('Review', '待复核', locale), 'warn'];
  const scored = typeof score === 'number' && Number.isFinite(score) ? `${text} ${score}` : text;
  return (
    <span
      className={`zc-quality zc-quality-${tone}`}
      data-testid="native-output-quality"
      data-quality-status={status}
    >
      {scored}
    </span>
  );
}
