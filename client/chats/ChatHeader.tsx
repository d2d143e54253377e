import { localText, navigate, paths, useAppStore } from '../core';
import { Pulse } from '../ui';
import { presenceLine } from './conversationRules';

interface Props {
  title: string;
  sessionId: string | null;
  agentCount: number;
}

export function ChatHeader({ title, sessionId, agentCount }: Props) {
  const locale = useAppStore((s) => s.locale);
  const storeTasks = useAppStore((s) => s.tasks);
  const setMobileSidebarOpen = useAppStore((s) => s.setMobileSidebarOpen);
  const muted = useAppStore((s) => !!sessionId && s.mutedChats.includes(sessionId));
  const setChatMuted = useAppStore((s) => s.setChatMuted);
  const presence = presenceLine(storeTasks, agentCount);
  const openInfo = () => {
    if (sessionId) navigate(paths['session-info'](sessionId));
  };

  let presenceText: string;
  if (presence.kind === 'working') {
    presenceText = localText(`${presence.agent} · working`, `${presence.agent} · 正在干活`, locale);
  } else if (presence.kind === 'teammates') {
    presenceText = localText(
      presence.count === 1
        ? `${presence.count} AI teammate in this chat`
        : `${presence.count} AI teammates in this chat`,
      `本会话 ${presence.count} 位 AI 成员`,
      locale,
    );
  } else {
    presenceText = localText('AI team connected', 'AI 团队已连接', locale);
  }

  const infoLabel = sessionId
    ? localText('Chat info', '会话信息', locale)
    : localText('Chat info unavailable', '会话信息暂不可用', locale);

  return (
    <header className="zc-header" data-testid="native-chat-header">
      <button
        type="button"
        className="zc-header-menu"
        aria-label={localText('Open chats', '打开会话列表', locale)}
        onClick={() => setMobileSidebarOpen(true)}
      >
        ☰
      </button>
      <button
        type="button"
        className="zc-header-title"
        disabled={!sessionId}
        onClick={openInfo}
        aria-label={
          sessionId
            ? localText(`Open chat info for ${title}`, `打开 ${title} 会话信息`, locale)
            : localText(
                'Chat info unavailable until a session is selected',
                '选择会话后可查看会话信息',
                locale,
              )
        }
        title={
          sessionId
            ? localText('Open chat info', '打开会话信息', locale)
            : localText('Chat info unavailable', '会话信息暂不可用', locale)
        }
      >
        <span className="zc-header-badge" aria-hidden="true">
          ⚡
        </span>
        <span className="zc-header-text">
          <span className="zc-header-name" data-testid="native-chat-title">
            {title}
          </span>
          <span
            className="zc-header-presence"
            role="status"
            aria-live="polite"
            data-testid="native-chat-presence"
          >
            {presence.kind === 'working' && <Pulse className="zc-pulse" />}
            {presenceText}
          </span>
        </span>
      </button>
      {sessionId && (
        <button
          type="button"
          className="zc-header-info"
          aria-pressed={muted}
          onClick={() => setChatMuted(sessionId, !muted)}
          aria-label={localText('Mute notifications', '消息免打扰', locale)}
          title={
            muted
              ? localText('Notifications muted for this chat', '此会话已免打扰', locale)
              : localText('Mute notifications for this chat', '此会话消息免打扰', locale)
          }
          data-testid="native-chat-mute"
        >
          {muted ? '🔕' : '🔔'}
        </button>
      )}
      <button
        type="button"
        className="zc-header-info"
        disabled={!sessionId}
        onClick={openInfo}
        aria-label={infoLabel}
        title={infoLabel}
      >
        ⋯
      </button>
    </header>
  );
}
