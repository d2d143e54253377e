import { localText, useAppStore } from '../core';
import { useModelSettings } from './queries';
import './SimulatedTeamLine.css';

/**
 * A short line in the empty chat while the team is simulated, leading to the AI model settings.
 * A server without model settings, or one that could not say, shows nothing.
 */
export function SimulatedTeamLine() {
  const locale = useAppStore((s) => s.locale);
  const backendUrl = useAppStore((s) => s.backendUrl);
  const setOpenDrawer = useAppStore((s) => s.setOpenDrawer);
  const settings = useModelSettings(backendUrl);
  if (settings.data?.mode !== 'simulated') return null;
  const zh = locale === 'zh';
  return (
    <p className="zc-simulated-team" data-testid="native-chat-simulated-team">
      {zh ? '现在是模拟团队。在 ' : 'Your team is simulated. Connect a model in '}
      <button type="button" className="zc-link-button" onClick={() => setOpenDrawer('settings')}>
        {localText('Settings → AI model', '设置 → AI 模型', locale)}
      </button>
      {zh ? ' 中接入模型。' : '.'}
    </p>
  );
}
