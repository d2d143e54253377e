import { useQueryClient } from '@tanstack/react-query';
import { useEffect } from 'react';
import { inCacheFamily, useAppStore, type ChatMessage } from '../core';
import { newActivity } from './taskTrackingRules';

/**
 * Feeds the recent activity panel from the chats the client already polls: each refresh of a
 * chat's events adds the teammates' new replies and outputs. A chat's first load only marks
 * what was already there as seen. A reply still streaming grows there too. No requests of its own.
 */
export function useActivityFeed() {
  const queryClient = useQueryClient();
  useEffect(() => {
    const seen = new Map<string, Set<string>>();
    return queryClient.getQueryCache().subscribe((event) => {
      if (event.type !== 'updated' || event.action.type !== 'success') return;
      const { queryKey, queryHash } = event.query;
      if (!inCacheFamily(queryKey, 'session-detail')) return;
      const data = event.query.state.data as { messages?: ChatMessage[] } | undefined;
      const messages = data?.messages ?? [];
      const known = seen.get(queryHash);
      const found = newActivity(messages, known);
      // The events are the chat's latest ones, so what left the window never comes back.
      seen.set(queryHash, new Set(messages.map((m) => m.id)));
      const store = useAppStore.getState();
      const byId = new Map(messages.map((m) => [m.id, m]));
      for (const reply of found.replies) {
        store.appendReply({ ...reply, streaming: byId.get(reply.id)?.streaming === true });
      }
      for (const output of found.outputs) store.appendOutput(output);
      // A reply still arriving grows in the panel as it grows in the chat.
      for (const shown of useAppStore.getState().replies) {
        const message = shown.streaming ? byId.get(shown.id) : undefined;
        if (!message || !message.text.startsWith(shown.text)) continue;
        const streaming = message.streaming === true;
        if (message.text === shown.text && streaming) continue;
        store.patchReply(shown.id, message.text.slice(shown.text.length), streaming);
      }
    });
  }, [queryClient]);
}
