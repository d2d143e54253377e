// The chat a view hands work to, as the store has it at this moment, with the operations that
// find or make one when none is open.
import { useAppStore } from '../core';
import { chatsApi } from './api';
import type { ChatDeps } from './sendFlow';

export function chatDepsNow(): ChatDeps {
  const state = useAppStore.getState();
  return {
    locale: state.locale,
    backendUrl: state.backendUrl,
    currentSessionId: state.currentSessionId,
    ensureSession: (url) => chatsApi.ensureQuickdropSession(url),
    makeCurrent: (sessionId) => useAppStore.getState().setCurrent({ sessionId }),
    send: (url, sessionId, message) => chatsApi.sendQuickMessage(url, sessionId, message),
  };
}
