import type { SessionAgent } from '../core';
import { localText, useAppStore } from '../core';
import type { Workpack } from './composerRules';
import { VoiceButton } from './VoiceButton';
import { WorkpackPicker } from './WorkpackPicker';

interface Props {
  recording: boolean;
  onToggleVoice(): void;
  browserOpen: boolean;
  onToggleBrowser(): void;
  workpack: Workpack | null;
  workpackMenuOpen: boolean;
  onToggleWorkpackMenu(): void;
  onChooseWorkpack(workpack: Workpack): void;
  onClearWorkpack(): void;
  routed: SessionAgent | null;
  onClearRoute(): void;
}

/** The composer's tools row: voice, browser, workpack and the route and workpack chips. */
export function ComposerTools(props: Props) {
  const locale = useAppStore((s) => s.locale);
  const { routed, workpack } = props;
  return (
    <div className="zc-tools">
      <VoiceButton recording={props.recording} onToggle={props.onToggleVoice} />
      <button
        type="button"
        className="zc-tool"
        data-testid="native-browser-button"
        aria-expanded={props.browserOpen}
        onClick={props.onToggleBrowser}
      >
        <span aria-hidden="true">🖱</span> {localText('Browser', '浏览器', locale)}
      </button>
      <WorkpackPicker
        chosen={workpack}
        open={props.workpackMenuOpen}
        onToggle={props.onToggleWorkpackMenu}
        onChoose={props.onChooseWorkpack}
      />
      {routed && (
        <button
          type="button"
          className="zc-chip"
          data-testid="native-route-agent-chip"
          data-agent-id={routed.agentId}
          aria-label={localText(`Clear ${routed.name}`, `取消指定 ${routed.name}`, locale)}
          onClick={props.onClearRoute}
        >
          @{routed.name} <span aria-hidden="true">×</span>
        </button>
      )}
      {workpack && (
        <button
          type="button"
          className="zc-chip"
          data-testid="native-workpack-chip"
          data-kind={workpack.kind}
          aria-label={localText(`Clear ${workpack.en}`, `取消${workpack.zh}`, locale)}
          onClick={props.onClearWorkpack}
        >
          <span aria-hidden="true">{workpack.icon}</span>{' '}
          {localText(workpack.en, workpack.zh, locale)} <span aria-hidden="true">×</span>
        </button>
      )}
      {(routed || workpack) && (
        <button
          type="button"
          className="zc-tool zc-tool-quiet"
          onClick={() => {
            props.onClearRoute();
            props.onClearWorkpack();
          }}
        >
          {localText('Clear route', '清除路由', locale)}
        </button>
      )}
    </div>
  );
}
