import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { localText, useAppStore } from '../core';
import type { ChatMessage, WorkspaceTask } from '../core';
import { ChatHeader } from './ChatHeader';
import { MessageEntry } from './MessageEntry';
import { MessageMenu, type ChatContext, type MenuAnchor } from './MessageMenu';
import { quoteOf, taskDigest } from './conversationRules';
import { useAgentBoard, useSessionDetail, useSessionTasks } from './queries';
import { SimulatedTeamLine } from './SimulatedTeamLine';
import { useKeepAtBottom } from './useKeepAtBottom';
import './ConversationView.css';

const noTasks: WorkspaceTask[] = [];
/** How close to its bottom the log counts as read to the end. */
const NEAR_BOTTOM_PX = 120;

/** Publishes the chat's task list into the store only when its digest changes. */
function usePublishedTasks(tasks: WorkspaceTask[]) {
  const setTasks = useAppStore((s) => s.setTasks);
  const published = useRef('');
  useEffect(() => {
    const digest = taskDigest(tasks);
    if (digest === published.current) return;
    published.current = digest;
    // An empty store needs no clearing; anything else is replaced whole.
    if (tasks.length === 0 && useAppStore.getState().tasks.length === 0) return;
    setTasks(tasks);
  }, [tasks, setTasks]);
}

export function ConversationView() {
  const locale = useAppStore((s) => s.locale);
  const backendUrl = useAppStore((s) => s.backendUrl);
  const currentSessionId = useAppStore((s) => s.currentSessionId);
  const setReplyingTo = useAppStore((s) => s.setReplyingTo);
  const detail = useSessionDetail(backendUrl, currentSessionId);
  const tasksQuery = useSessionTasks(backendUrl, currentSessionId);
  const agents = useAgentBoard(backendUrl, currentSessionId);
  usePublishedTasks(tasksQuery.data ?? noTasks);

  const messages = detail.data?.messages;
  const session = detail.data?.session;
  const title = session?.name || localText('Zarnu workspace', 'Zarnu 工作群', locale);
  const firstLoad = !currentSessionId || (detail.isPending && !detail.data);

  const logRef = useRef<HTMLDivElement>(null);
  useKeepAtBottom(logRef);
  const count = messages?.length ?? 0;
  useEffect(() => {
    const log = logRef.current;
    if (!log || count === 0) return;
    if (typeof log.scrollTo === 'function')
      log.scrollTo({ top: log.scrollHeight, behavior: 'smooth' });
    else log.scrollTop = log.scrollHeight;
  }, [count]);
  // A reply growing at the end keeps the log at its bottom while the reader is there.
  const last = count > 0 ? messages?.[count - 1] : undefined;
  const growing = last?.streaming ? last.text.length : 0;
  useEffect(() => {
    const log = logRef.current;
    if (!log || growing === 0) return;
    if (log.scrollHeight - log.scrollTop - log.clientHeight < NEAR_BOTTOM_PX) {
      log.scrollTop = log.scrollHeight;
    }
  }, [growing]);

  const onReply = useCallback(
    (message: ChatMessage) => setReplyingTo(quoteOf(message)),
    [setReplyingTo],
  );
  // A menu belongs to the chat it was opened in; switching chats leaves it behind.
  const [menu, setMenu] = useState<(MenuAnchor & { sessionId: string | null }) | null>(null);
  const onOpenMenu = useCallback(
    (message: ChatMessage, x: number, y: number, mode: MenuAnchor['mode']) =>
      setMenu({ message, x, y, mode, sessionId: useAppStore.getState().currentSessionId }),
    [],
  );
  const direct = session?.type === 'DIRECT';
  const chat = useMemo<ChatContext>(
    () => ({
      chatScope: session?.type ?? 'GROUP',
      directAgentId: direct ? session?.memberId : undefined,
      directAgentName: direct ? session?.name : undefined,
    }),
    [session?.type, session?.memberId, session?.name, direct],
  );
  const closeMenu = useCallback(() => setMenu(null), []);

  let body;
  if (firstLoad) {
    body = (
      <div className="zc-log-block" role="status">
        <span className="zc-log-mark" aria-hidden="true">
          Z
        </span>
        <span>{localText('Loading workspace chat…', '正在加载工作群…', locale)}</span>
      </div>
    );
  } else if (detail.isError) {
    body = (
      <div className="zc-log-block" role="alert">
        <span className="zc-log-mark zc-log-mark-danger" aria-hidden="true">
          !
        </span>
        <span>
          {localText(
            'Could not load this chat. Check API login and network.',
            '会话加载失败，请检查 API 登录态和网络。',
            locale,
          )}
        </span>
      </div>
    );
  } else if (count === 0) {
    body = (
      <div className="zc-log-block zc-log-empty" role="status">
        <span className="zc-log-wave" aria-hidden="true">
          👋
        </span>
        <h2>{localText('Drop anything to start', '把任何东西扔进来', locale)}</h2>
        <p>
          {localText(
            'Files, links, screenshots, voice — or just type. Your AI team picks it up, hands off, ships.',
            '文件、链接、截图、语音 —— 也可以直接打字。AI 团队会接住、协同、交付。',
            locale,
          )}
        </p>
        <SimulatedTeamLine />
      </div>
    );
  } else {
    body = (messages ?? []).map((message) => (
      <MessageEntry key={message.id} message={message} locale={locale} onOpenMenu={onOpenMenu} />
    ));
  }

  return (
    <section
      className="zc-thread"
      aria-label={title}
      aria-busy={firstLoad}
      data-testid="native-chat-thread"
    >
      <ChatHeader
        title={title}
        sessionId={currentSessionId}
        agentCount={agents.data?.length ?? 0}
      />
      <div
        ref={logRef}
        className="zc-log"
        role="log"
        aria-live="polite"
        aria-relevant="additions text"
        aria-label={localText('Chat messages', '聊天消息', locale)}
        data-testid="native-chat-body"
      >
        {body}
      </div>
      {menu && menu.sessionId === currentSessionId && (
        <MessageMenu anchor={menu} chat={chat} onReply={onReply} onClose={closeMenu} />
      )}
    </section>
  );
}
