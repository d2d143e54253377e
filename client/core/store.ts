import { create, type StateCreator } from 'zustand';
import type { DrawerKey } from './addresses';
import { HOSTED_API_URL } from './config';
import type { Locale } from './bilingual';
import { applyTheme, systemTheme, type Theme } from './theme';
import { readStored, StorageKeys, writeStored } from './storage';
import type {
  ActivityOutput,
  ActivityReply,
  BackendHealth,
  DroppedItem,
  ReplyQuote,
  UploadProgress,
  WorkspaceTask,
} from './records';

export interface CurrentSelection {
  projectId?: string | null;
  sessionId?: string | null;
  memberId?: string | null;
}

export interface AppStoreState {
  backendUrl: string;
  theme: Theme;
  locale: Locale;
  currentProjectId: string | null;
  currentSessionId: string | null;
  currentMemberId: string | null;
  openDrawer: DrawerKey | null;
  replyingTo: ReplyQuote | null;
  mobileSidebarOpen: boolean;
  backend: BackendHealth;
  /** The server's live stream is open and caught up: the polls are only a safety net. */
  liveUpdates: boolean;
  items: DroppedItem[];
  tasks: WorkspaceTask[];
  taskAuditId: string | null;
  activityOpen: boolean;
  replies: ActivityReply[];
  outputs: ActivityOutput[];
  unseenActivityCount: number;
  /** Progress of the tray items being uploaded natively, by item id; kept apart from `items`
   * so that its several updates a second redraw only the progress they concern. */
  uploadProgress: Readonly<Record<string, UploadProgress>>;
  /** Desktop notifications on or off. Persisted under "zarnu.notifications.enabled". */
  notificationsEnabled: boolean;
  /** Chats whose replies notify nobody. Persisted under "zarnu.notifications.muted". */
  mutedChats: readonly string[];
}

export interface AppStoreActions {
  setBackendUrl(url: string): void;
  setTheme(theme: Theme): void;
  setLocale(locale: Locale): void;
  setCurrent(selection: CurrentSelection): void;
  setOpenDrawer(drawer: DrawerKey | null): void;
  setReplyingTo(quote: ReplyQuote | null): void;
  setMobileSidebarOpen(open: boolean): void;
  setBackend(health: BackendHealth): void;
  setLiveUpdates(on: boolean): void;
  addItem(item: DroppedItem): void;
  updateItem(id: string, patch: Partial<DroppedItem>): void;
  removeItem(id: string): void;
  clearItems(): void;
  setTasks(tasks: WorkspaceTask[]): void;
  upsertTask(task: WorkspaceTask): void;
  setTaskAuditId(taskId: string | null): void;
  setActivityOpen(open: boolean): void;
  appendReply(reply: ActivityReply): void;
  patchReply(id: string, delta: string, streaming?: boolean): void;
  appendOutput(output: ActivityOutput): void;
  markActivitySeen(): void;
  /** Sets an item's upload progress; null forgets it. */
  setUploadProgress(id: string, progress: UploadProgress | null): void;
  setNotificationsEnabled(enabled: boolean): void;
  setChatMuted(chatId: string, muted: boolean): void;
}

export type AppStore = AppStoreState & AppStoreActions;

const MAX_REPLIES = 50;
const MAX_OUTPUTS = 30;

/** A server address the desktop shell hands over, when it hands one. */
function shellAddress(key: 'backendUrl' | 'defaultBackendUrl'): string | null {
  if (typeof window === 'undefined') return null;
  const value = window.__ZARNU__?.[key];
  return typeof value === 'string' && value.trim() !== '' ? value : null;
}

/**
 * The server the client starts with: the shell's --backend, else the address the user last chose,
 * else the installed build's local server, else the hosted API. An address given with --backend is
 * the user's choice too, so it is stored and later starts without the option keep it.
 */
export function initialBackendUrl(): string {
  const given = shellAddress('backendUrl');
  if (given) {
    writeStored(StorageKeys.backendUrl, given);
    return given;
  }
  const stored = readStored(StorageKeys.backendUrl);
  if (stored && stored.trim() !== '') return stored;
  return shellAddress('defaultBackendUrl') ?? HOSTED_API_URL;
}

export function initialTheme(): Theme {
  const stored = readStored(StorageKeys.theme);
  if (stored === 'light' || stored === 'dark') return stored;
  return systemTheme();
}

export function initialLocale(): Locale {
  return readStored(StorageKeys.locale) === 'zh' ? 'zh' : 'en';
}

function initialNotificationsEnabled(): boolean {
  return readStored(StorageKeys.notificationsEnabled) !== 'false';
}

/** The stored list of muted chats; anything but a list of texts counts as none. */
function initialMutedChats(): string[] {
  try {
    const stored: unknown = JSON.parse(readStored(StorageKeys.mutedChats) ?? '[]');
    return Array.isArray(stored) ? stored.filter((id) => typeof id === 'string' && id !== '') : [];
  } catch {
    return [];
  }
}

export function initialAppState(): AppStoreState {
  const backendUrl = initialBackendUrl();
  return {
    backendUrl,
    theme: initialTheme(),
    locale: initialLocale(),
    currentProjectId: null,
    currentSessionId: null,
    currentMemberId: null,
    openDrawer: null,
    replyingTo: null,
    mobileSidebarOpen: false,
    backend: { online: false, url: backendUrl },
    liveUpdates: false,
    items: [],
    tasks: [],
    taskAuditId: null,
    activityOpen: false,
    replies: [],
    outputs: [],
    unseenActivityCount: 0,
    uploadProgress: {},
    notificationsEnabled: initialNotificationsEnabled(),
    mutedChats: initialMutedChats(),
  };
}

/** State and actions of the app store; `createStore(appStoreCreator)` makes a private one. */
export const appStoreCreator: StateCreator<AppStore> = (set) => ({
  ...initialAppState(),

  setBackendUrl: (url) => {
    writeStored(StorageKeys.backendUrl, url);
    set({ backendUrl: url });
  },
  setTheme: (theme) => {
    writeStored(StorageKeys.theme, theme);
    applyTheme(theme);
    set({ theme });
  },
  setLocale: (locale) => {
    writeStored(StorageKeys.locale, locale);
    set({ locale });
  },
  setCurrent: (selection) =>
    set((s) => ({
      currentProjectId:
        selection.projectId !== undefined ? selection.projectId : s.currentProjectId,
      currentSessionId:
        selection.sessionId !== undefined ? selection.sessionId : s.currentSessionId,
      currentMemberId: selection.memberId !== undefined ? selection.memberId : s.currentMemberId,
    })),
  setOpenDrawer: (drawer) => set({ openDrawer: drawer }),
  setReplyingTo: (quote) => set({ replyingTo: quote }),
  setMobileSidebarOpen: (open) => set({ mobileSidebarOpen: open }),
  setBackend: (health) => set({ backend: health }),
  setLiveUpdates: (on) => set({ liveUpdates: on }),
  addItem: (item) => set((s) => ({ items: [item, ...s.items] })),
  updateItem: (id, patch) =>
    set((s) => {
      if (!s.items.some((it) => it.id === id)) return {};
      return { items: s.items.map((it) => (it.id === id ? { ...it, ...patch, id } : it)) };
    }),
  removeItem: (id) =>
    set((s) => {
      const items = s.items.filter((it) => it.id !== id);
      if (!(id in s.uploadProgress)) return { items };
      const uploadProgress = { ...s.uploadProgress };
      delete uploadProgress[id];
      return { items, uploadProgress };
    }),
  clearItems: () => set({ items: [], uploadProgress: {} }),
  setTasks: (tasks) => set({ tasks }),
  upsertTask: (task) =>
    set((s) =>
      s.tasks.some((t) => t.id === task.id)
        ? { tasks: s.tasks.map((t) => (t.id === task.id ? task : t)) }
        : { tasks: [task, ...s.tasks] },
    ),
  setTaskAuditId: (taskId) => set({ taskAuditId: taskId }),
  setActivityOpen: (open) =>
    set((s) => ({ activityOpen: open, unseenActivityCount: open ? 0 : s.unseenActivityCount })),
  appendReply: (reply) =>
    set((s) => ({
      replies: [reply, ...s.replies].slice(0, MAX_REPLIES),
      unseenActivityCount: s.activityOpen ? 0 : s.unseenActivityCount + 1,
    })),
  patchReply: (id, delta, streaming) =>
    set((s) => {
      if (!s.replies.some((r) => r.id === id)) return {};
      return {
        replies: s.replies.map((r) =>
          r.id === id ? { ...r, text: r.text + delta, streaming: streaming ?? r.streaming } : r,
        ),
      };
    }),
  appendOutput: (output) =>
    set((s) => ({
      outputs: [output, ...s.outputs].slice(0, MAX_OUTPUTS),
      unseenActivityCount: s.activityOpen ? 0 : s.unseenActivityCount + 1,
    })),
  markActivitySeen: () => set({ unseenActivityCount: 0 }),
  setUploadProgress: (id, progress) =>
    set((s) => {
      if (progress === null) {
        if (!(id in s.uploadProgress)) return {};
        const rest = { ...s.uploadProgress };
        delete rest[id];
        return { uploadProgress: rest };
      }
      const known = s.uploadProgress[id];
      if (known && known.sent === progress.sent && known.total === progress.total) return {};
      return { uploadProgress: { ...s.uploadProgress, [id]: progress } };
    }),
  setNotificationsEnabled: (enabled) => {
    writeStored(StorageKeys.notificationsEnabled, String(enabled));
    set({ notificationsEnabled: enabled });
  },
  setChatMuted: (chatId, muted) =>
    set((s) => {
      if (s.mutedChats.includes(chatId) === muted) return {};
      const mutedChats = muted
        ? [...s.mutedChats, chatId]
        : s.mutedChats.filter((id) => id !== chatId);
      writeStored(StorageKeys.mutedChats, JSON.stringify(mutedChats));
      return { mutedChats };
    }),
});

/** The one app-wide store. Views select single fields: `useAppStore((s) => s.locale)`. */
export const useAppStore = create<AppStore>()(appStoreCreator);
