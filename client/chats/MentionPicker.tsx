import type { SessionAgent } from '../core';
import { localText, useAppStore } from '../core';

interface Props {
  candidates: SessionAgent[];
  onChoose(agent: SessionAgent): void;
}

export function MentionPicker({ candidates, onChoose }: Props) {
  const locale = useAppStore((s) => s.locale);
  if (candidates.length === 0) return null;
  return (
    <div
      className="zc-mention"
      data-testid="native-mention-picker"
      role="listbox"
      aria-label={localText('Mention an AI', '@ 指定 AI', locale)}
    >
      <div className="zc-menu-head">{localText('Mention an AI', '@ 指定 AI', locale)}</div>
      {candidates.map((agent) => (
        <button
          key={agent.agentId}
          type="button"
          role="option"
          aria-selected={false}
          className="zc-mention-item"
          data-testid="native-mention-picker-item"
          data-agent-id={agent.agentId}
          // Chosen on press; the mouse press is cancelled too so the text field keeps the focus.
          onPointerDown={(e) => {
            e.preventDefault();
            onChoose(agent);
          }}
          onMouseDown={(e) => e.preventDefault()}
        >
          <span className="zc-avatar zc-avatar-small" aria-hidden="true">
            {agent.avatar || Array.from(agent.name)[0] || 'A'}
          </span>
          <span className="zc-mention-name">{agent.name}</span>
          <span className="zc-mention-task">
            {agent.currentTaskTitle || localText('Available', '可接任务', locale)}
          </span>
        </button>
      ))}
    </div>
  );
}
