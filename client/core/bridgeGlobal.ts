// The page-side bridge the desktop shell injects at document start, before any page script.

export interface DragDropEvent {
  type: 'enter' | 'over' | 'leave' | 'drop';
  paths: string[];
}

export interface ShellNotification {
  id: string;
  title: string;
  body?: string;
}

export interface NotificationEvent {
  id: string;
  action: 'activated' | string;
}

/** How far one file of an `upload_drop` call with ids has got. */
export interface UploadEvent {
  id: string;
  state: 'sending' | 'uploaded' | 'failed' | 'cancelled';
  sent: number;
  total: number;
  /** The file's entry of the call's results, on the event that ends it. */
  result?: unknown;
}

export interface ZarnuShellBridge {
  version: string;
  /** The server given with --backend, if any. */
  backendUrl: string | null;
  /** The server an installed build starts with while the user has chosen none (its local service). */
  defaultBackendUrl?: string | null;
  invoke(name: string, args?: object): Promise<unknown>;
  setTitle(title: string): Promise<void>;
  onDragDrop(handler: (e: DragDropEvent) => void): () => void;
  /** Shells before desktop notifications lack these two. */
  notify?(notification: ShellNotification): Promise<unknown>;
  onNotification?(handler: (e: NotificationEvent) => void): () => void;
  /** Shells before upload progress, the tray's attention state and spelling lack these. */
  onUpload?(handler: (e: UploadEvent) => void): () => void;
  setUnread?(unread: boolean): Promise<unknown>;
  setLocale?(locale: string): Promise<unknown>;
}

declare global {
  interface Window {
    __ZARNU__?: ZarnuShellBridge;
  }
}
