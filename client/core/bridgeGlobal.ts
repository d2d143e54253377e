// The page-side bridge the desktop shell injects at document start, before any page script.

export interface DragDropEvent {
  type: 'enter' | 'over' | 'leave' | 'drop';
  paths: string[];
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
}

declare global {
  interface Window {
    __ZARNU__?: ZarnuShellBridge;
  }
}
