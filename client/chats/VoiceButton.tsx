import { localText, useAppStore } from '../core';

interface Props {
  recording: boolean;
  onToggle(): void;
}

export function VoiceButton({ recording, onToggle }: Props) {
  const locale = useAppStore((s) => s.locale);
  return (
    <button
      type="button"
      className={recording ? 'zc-tool zc-tool-recording' : 'zc-tool'}
      data-testid="native-voice-button"
      aria-pressed={recording}
      aria-label={
        recording
          ? localText('Stop voice input', '停止语音输入', locale)
          : localText('Voice input', '语音输入', locale)
      }
      onClick={onToggle}
    >
      <span aria-hidden="true">{recording ? '●' : '🎙'}</span>{' '}
      {recording ? localText('Recording', '录音中', locale) : localText('Voice', '语音', locale)}
    </button>
  );
}
