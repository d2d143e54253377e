import { localText, useAppStore, type Locale } from '../core';
import { uploadProgressText } from './trayRules';

interface Props {
  itemId: string;
  name: string;
  locale: Locale;
}

/**
 * How far a file's native upload has got. It reads its own entry of the store's progress, so the
 * reports of a large upload (several a second) redraw this line only.
 */
export function UploadProgressLine({ itemId, name, locale }: Props) {
  const progress = useAppStore((s) => s.uploadProgress[itemId]);
  const shown = progress ? uploadProgressText(progress.sent, progress.total, locale) : null;
  if (!progress) return null;
  if (!shown) {
    // Files of one drop go one after another; this one has not started yet.
    return <span className="zc-tone-brand">{localText('waiting…', '排队中…', locale)}</span>;
  }
  return (
    <span className="zc-progress">
      <span
        className="zc-progress-bar"
        role="progressbar"
        aria-label={localText(`Uploading ${name}`, `正在上传 ${name}`, locale)}
        aria-valuemin={0}
        aria-valuemax={progress.total}
        aria-valuenow={Math.min(progress.sent, progress.total)}
        aria-valuetext={shown.text}
        data-testid="native-drop-progress"
        data-sent={progress.sent}
        data-total={progress.total}
      >
        <span className="zc-progress-fill" style={{ width: `${shown.percent}%` }} />
      </span>
      <span className="zc-progress-text">{shown.text}</span>
    </span>
  );
}
