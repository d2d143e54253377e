import { useEffect } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import {
  desktopNotificationsAvailable,
  navigate,
  paths,
  pollClock,
  setUnread,
  showDesktopNotification,
  subscribeNotificationActivations,
  useAppStore,
} from '../core';
import { chatOfNotice } from './replyRules';
import { chatOfKey, watchChatNews } from './watchChatNews';

/** How often the chats on screen are read while the window is hidden (their polls pause then). */
const HIDDEN_READ_MS = 10_000;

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
    // A hidden page's polls pause; the chats it shows are read on, for their news.
    const hiddenReads = pollClock.every(
      () => {
        const { backendUrl, notificationsEnabled } = useAppStore.getState();
        if (document.visibilityState !== 'hidden' || !notificationsEnabled) return;
        void cache.refetchQueries({
          type: 'active',
          predicate: (query) => chatOfKey(query.queryKey, backendUrl) !== null,
        });
      },
      HIDDEN_READ_MS,
      { whileHidden: true },
    );
    const onLook = () => {
      if (document.visibilityState === 'visible' && document.hasFocus()) watch.looked();
    };
    window.addEventListener('focus', onLook);
    document.addEventListener('visibilitychange', onLook);
    return () => {
      watch.stop();
      pollClock.stop(hiddenReads);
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
