import { localText, useAppStore } from '../core';
import { InlineStatusBox } from '../ui';
import { ModelSettingsForm } from './ModelSettingsForm';
import { useModelSettings } from './queries';
import './ModelSettings.css';

/** The settings section "AI model": who answers for the team, and the model server it uses. */
export function ModelSettingsSection() {
  const locale = useAppStore((s) => s.locale);
  const backendUrl = useAppStore((s) => s.backendUrl);
  const read = useModelSettings(backendUrl);
  const t = (en: string, zh: string) => localText(en, zh, locale);

  if (read.data) return <ModelSettingsForm key={backendUrl} settings={read.data} />;
  if (read.data === null) {
    return (
      <p className="zai-note" data-testid="model-settings-unsupported">
        {t(
          'This server does not offer AI model settings: it runs its team itself.',
          '该服务器不提供 AI 模型设置：团队由服务器自行运行。',
        )}
      </p>
    );
  }
  if (read.isError) {
    return (
      <InlineStatusBox tone="danger" testId="model-settings-load-error">
        {t('Could not read the AI model settings.', '无法读取 AI 模型设置。')}{' '}
        <button
          type="button"
          className="z-button z-button--ghost zai-retry"
          onClick={() => void read.refetch()}
        >
          {t('Try again', '重试')}
        </button>
      </InlineStatusBox>
    );
  }
  return (
    <p className="zai-note" role="status" data-testid="model-settings-loading">
      {t('Reading the AI model settings…', '正在读取 AI 模型设置…')}
    </p>
  );
}
