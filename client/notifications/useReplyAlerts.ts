import { useEffect } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import {
  desktopNotificationsAvailable,
  navigate,
  paths,
  setUnread,
  showDesktopNotification,
  subscribeNotificationActivations,
  useAppStore,
} from '../core';
import { chatOfNotice } from './replyRules';
import { watchChatNews } from './watchChatNews';

function openChat(chatId: string, projectId: string | null): void {
  const { setCurrent } = useAppStore.getState();
  setCurrent(projectId ? { projectId, sessionId: chatId } : { sessionId: chatId });
  navigate(paths.chats());
}

/**
 * Desktop notifications for a chat's new replies and its tasks that finish or fail, while the
 * window is hidden or unfocused; activating one opens its chat. The tray entry asks for
 * attention until the user looks at the window again.
 */
export function useReplyAlerts(): void {
  const cache = useQueryClient();
  useEffect(() => {
    if (!desktopNotificationsAvailable()) return;
    const watch = watchChatNews(cache, {
      backendUrl: () => useAppStore.getState().backendUrl,
      locale: () => useAppStore.getState().locale,
      wanted: (chatId) => {
        const { notificationsEnabled, mutedChats } = useAppStore.getState();
        return notificationsEnabled && !mutedChats.includes(chatId);
      },
      show: showDesktopNotification,
      openChat,
      setUnread: (unread) => void setUnread(unread),
    });
    const stopActivations = subscribeNotificationActivations((id) => {
      const chatId = chatOfNotice(id);
      if (chatId) watch.open(chatId);
    });
    const onLook = () => {
      if (document.visibilityState === 'visible' && document.hasFocus()) watch.looked();
    };
    window.addEventListener('focus', onLook);
    document.addEventListener('visibilitychange', onLook);
    return () => {
      watch.stop();
      stopActivations();
      window.removeEventListener('focus', onLook);
      document.removeEventListener('visibilitychange', onLook);
    };
  }, [cache]);
}

/** The reply alerts as a piece the frame mounts while signed in. Draws nothing. */
export function ReplyAlerts(): null {
  useReplyAlerts();
  return null;
}
