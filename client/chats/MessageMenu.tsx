import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import type { ChatMessage } from '../core';
import { localText, useAppStore } from '../core';
import { useToast } from '../ui';
import { chatsApi } from './api';
import { copyText } from './clipboard';
import { useDismiss } from './useDismiss';
import { runMenuAction, type MenuActionDeps } from './messageActions';
import {
  menuEntries,
  menuPosition,
  type MenuContext,
  type MenuEntry,
  type MenuEntryId,
} from './messageMenuRules';
import './MessageMenu.css';
import './smallParts.css';

export interface MenuAnchor {
  message: ChatMessage;
  x: number;
  y: number;
  /** A context menu at the pointer (desktop) or a bottom sheet (touch). */
  mode: 'menu' | 'sheet';
}

export type ChatContext = Omit<MenuContext, 'message'>;

interface Props {
  anchor: MenuAnchor;
  chat: ChatContext;
  onReply(message: ChatMessage): void;
  onClose(): void;
}

/** Runs one entry at a time: the menu closes when it finishes and stays open when it fails. */
function useMenuRunner(context: MenuContext, onReply: Props['onReply'], onClose: () => void) {
  const [busy, setBusy] = useState<MenuEntryId | null>(null);
  const running = useRef(false);
  const toast = useToast();
  const queryClient = useQueryClient();
  const setTaskAuditId = useAppStore((s) => s.setTaskAuditId);

  const press = (id: MenuEntryId) => {
    if (running.current) return;
    running.current = true;
    setBusy(id);
    const deps: MenuActionDeps = {
      api: chatsApi,
      state: () => useAppStore.getState(),
      toast,
      invalidate: (keys) => {
        for (const queryKey of keys) void queryClient.invalidateQueries({ queryKey });
      },
      copyText,
      reply: onReply,
      openTaskAudit: setTaskAuditId,
      now: () => new Date().toISOString(),
    };
    runMenuAction(id, context, deps).then(
      () => {
        running.current = false;
        onClose();
      },
      () => {
        running.current = false;
        setBusy(null);
        const { locale } = useAppStore.getState();
        toast.error(localText('Action failed. Please try again.', '操作失败，请再试一次', locale));
      },
    );
  };
  return { busy, press };
}

/** Arrow keys, Home and End move between the entries, as in any menu. */
function moveFocus(e: KeyboardEvent<HTMLElement>) {
  const keys = ['ArrowDown', 'ArrowUp', 'Home', 'End'];
  if (!keys.includes(e.key)) return;
  const items = Array.from(
    e.currentTarget.querySelectorAll<HTMLButtonElement>('[role="menuitem"]:not(:disabled)'),
  );
  if (items.length === 0) return;
  e.preventDefault();
  const at = items.indexOf(document.activeElement as HTMLButtonElement);
  let next = 0;
  if (e.key === 'End') next = items.length - 1;
  else if (e.key === 'ArrowDown') next = (at + 1) % items.length;
  else if (e.key === 'ArrowUp') next = at <= 0 ? items.length - 1 : at - 1;
  items[next].focus();
}

function EntryButton({
  entry,
  busy,
  onPress,
}: {
  entry: MenuEntry;
  busy: MenuEntryId | null;
  onPress(id: MenuEntryId): void;
}) {
  const running = busy === entry.id;
  return (
    <button
      type="button"
      role="menuitem"
      className={entry.danger ? 'zc-menu-entry zc-menu-danger' : 'zc-menu-entry'}
      data-testid={`message-context-${entry.id}`}
      disabled={busy !== null}
      aria-busy={running || undefined}
      // Entries act on the press; the click that follows has nothing left to do. A click
      // without a pointer (Enter or Space on a focused entry) acts itself.
      onPointerDown={(e) => {
        if (e.pointerType === 'mouse' && e.button !== 0) return;
        e.preventDefault();
        onPress(entry.id);
      }}
      onClick={(e) => {
        if (e.detail === 0) onPress(entry.id);
      }}
    >
      <span className="zc-menu-icon" aria-hidden="true">
        {entry.icon}
      </span>
      <span className="zc-menu-label">
        {entry.label}
        {running ? '...' : ''}
      </span>
    </button>
  );
}

function Entries({
  entries,
  busy,
  onPress,
}: {
  entries: MenuEntry[];
  busy: MenuEntryId | null;
  onPress(id: MenuEntryId): void;
}) {
  return (
    <>
      {entries.map((entry) =>
        entry.caption ? (
          <div key={entry.id} className="zc-menu-caption zc-caps" role="presentation">
            {entry.label}
          </div>
        ) : (
          <EntryButton key={entry.id} entry={entry} busy={busy} onPress={onPress} />
        ),
      )}
    </>
  );
}

/** The message menu: a context menu at the pointer, or on touch a sheet from the bottom. */
export function MessageMenu({ anchor, chat, onReply, onClose }: Props) {
  const locale = useAppStore((s) => s.locale);
  const hasChat = useAppStore((s) => s.currentSessionId !== null);
  const context: MenuContext = { ...chat, message: anchor.message };
  const entries = menuEntries(context, hasChat, locale);
  const { busy, press } = useMenuRunner(context, onReply, onClose);
  const ref = useRef<HTMLDivElement>(null);
  useDismiss(ref, onClose);
  useEffect(() => {
    ref.current?.querySelector<HTMLElement>('[role="menuitem"]')?.focus({ preventScroll: true });
  }, []);
  const label = localText('Message actions', '消息操作', locale);

  if (anchor.mode === 'sheet') {
    return (
      <div className="zc-sheet" data-testid="message-context-sheet">
        <div className="zc-sheet-backdrop" aria-hidden="true" onClick={onClose} />
        <div
          ref={ref}
          className="zc-sheet-panel"
          role="menu"
          aria-label={label}
          onKeyDown={moveFocus}
        >
          <span className="zc-sheet-handle" aria-hidden="true" />
          <Entries entries={entries} busy={busy} onPress={press} />
          <button type="button" className="zc-sheet-cancel" onClick={onClose}>
            {localText('Cancel', '取消', locale)}
          </button>
        </div>
      </div>
    );
  }

  const { left, top } = menuPosition(anchor.x, anchor.y, {
    width: window.innerWidth,
    height: window.innerHeight,
  });
  return (
    <div
      ref={ref}
      className="zc-msg-menu"
      role="menu"
      aria-label={label}
      data-testid="message-context-menu"
      // A long menu (a source's entries) scrolls rather than leaving the window.
      style={{ left, top, maxHeight: Math.max(160, window.innerHeight - top - 8) }}
      onKeyDown={moveFocus}
      onContextMenu={(e) => e.preventDefault()}
    >
      <Entries entries={entries} busy={busy} onPress={press} />
    </div>
  );
}
