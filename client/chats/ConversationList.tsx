import { useEffect, useMemo, useRef, useState } from 'react';
import { localText, onAppEvent, useAppStore } from '../core';
import { autoSelectTarget, filterChatRows, toChatRows } from './chatListRules';
import { ChatRowButton } from './ChatRowButton';
import { useWorkspaceHome } from './queries';
import './ConversationList.css';

export function ConversationList() {
  const locale = useAppStore((s) => s.locale);
  const backendUrl = useAppStore((s) => s.backendUrl);
  const currentSessionId = useAppStore((s) => s.currentSessionId);
  const unseen = useAppStore((s) => s.unseenActivityCount);
  const setCurrent = useAppStore((s) => s.setCurrent);
  const setMobileSidebarOpen = useAppStore((s) => s.setMobileSidebarOpen);
  const [search, setSearch] = useState('');
  const searchRef = useRef<HTMLInputElement>(null);
  const home = useWorkspaceHome(backendUrl);
  const sessions = home.data?.sessions;

  useEffect(() => {
    if (currentSessionId || !sessions) return;
    const target = autoSelectTarget(sessions);
    if (target)
      setCurrent({
        projectId: target.projectId,
        sessionId: target.id,
        memberId: target.memberId ?? null,
      });
  }, [sessions, currentSessionId, setCurrent]);

  useEffect(
    () =>
      onAppEvent('zarnu:native-focus-chat-search', () => {
        requestAnimationFrame(() => {
          searchRef.current?.focus();
          searchRef.current?.select();
        });
      }),
    [],
  );

  const rows = useMemo(
    () => toChatRows(sessions ?? [], currentSessionId, unseen),
    [sessions, currentSessionId, unseen],
  );
  const visible = useMemo(() => filterChatRows(rows, search, locale), [rows, search, locale]);

  const select = (row: { id: string; projectId: string | null }) => {
    setCurrent({ projectId: row.projectId, sessionId: row.id });
    setMobileSidebarOpen(false);
  };

  let status: { text: string; alert: boolean } | null = null;
  if (rows.length === 0 && home.isPending) {
    status = { text: localText('Loading chats…', '正在加载会话…', locale), alert: false };
  } else if (rows.length === 0 && home.isError) {
    status = {
      text: localText(
        'Could not load chats. Check API auth.',
        '会话加载失败，请检查 API 登录态',
        locale,
      ),
      alert: true,
    };
  } else if (rows.length === 0) {
    status = {
      text: localText(
        'No chats yet. Send a first message to create one.',
        '暂无会话，发送第一条消息会自动创建',
        locale,
      ),
      alert: false,
    };
  } else if (visible.length === 0) {
    status = { text: localText('No matching chats', '没有匹配的会话', locale), alert: false };
  }

  return (
    <nav
      className="zc-list"
      aria-label={localText('Chat list', '会话列表', locale)}
      data-testid="native-chat-list"
    >
      <div className="zc-list-search">
        <span aria-hidden="true">⌕</span>
        <input
          ref={searchRef}
          type="search"
          data-testid="native-chat-search"
          placeholder={localText('Search', '搜索', locale)}
          aria-label={localText('Search chats', '搜索会话', locale)}
          aria-keyshortcuts="Meta+K Control+K"
          value={search}
          onChange={(e) => setSearch(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === 'Escape' && search !== '') setSearch('');
          }}
        />
        {search !== '' && (
          <button
            type="button"
            className="zc-list-clear"
            data-testid="native-chat-search-clear"
            aria-label={localText('Clear search', '清空搜索', locale)}
            title={localText('Clear search', '清空搜索', locale)}
            onClick={() => {
              setSearch('');
              searchRef.current?.focus();
            }}
          >
            ×
          </button>
        )}
      </div>
      <div className="zc-list-body">
        {status ? (
          <p
            className={status.alert ? 'zc-list-status zc-danger' : 'zc-list-status'}
            role={status.alert ? 'alert' : 'status'}
          >
            {status.text}
          </p>
        ) : (
          <ul className="zc-list-rows">
            {visible.map((row) => (
              <li key={row.id}>
                <ChatRowButton row={row} locale={locale} onSelect={select} />
              </li>
            ))}
          </ul>
        )}
      </div>
      <p className="zc-list-footer">
        {localText(
          'Native client · Zarnu workspace API',
          '原生客户端 · Zarnu workspace API',
          locale,
        )}
      </p>
    </nav>
  );
}
