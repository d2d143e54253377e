import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { onAppEvent, readStored, removeStored, StorageKeys } from '../core';

/**
 * The composer's text and its field: the text as last taken, prefills (the persisted key when the
 * page opens, the app-wide event later), focus requests and the field's growth.
 */
export function useComposerText() {
  // A prefill written while the chats page was closed becomes the first text.
  const [initialText] = useState(() => readStored(StorageKeys.composePrefill) ?? '');
  const [text, setText] = useState(initialText);
  const textRef = useRef(initialText);
  const fieldRef = useRef<HTMLTextAreaElement>(null);

  const replaceText = useCallback((next: string) => {
    textRef.current = next;
    setText(next);
  }, []);

  /** Focus at the next display frame with the caret after the last character. */
  const focusAtEnd = useCallback(() => {
    requestAnimationFrame(() => {
      const field = fieldRef.current;
      if (!field) return;
      field.focus();
      const end = field.value.length;
      field.setSelectionRange(end, end);
    });
  }, []);

  useEffect(() => {
    if (initialText) {
      removeStored(StorageKeys.composePrefill);
      focusAtEnd();
    }
    const offPrefill = onAppEvent('zarnu:compose-prefill', (payload) => {
      if (!payload || !payload.text) return;
      replaceText(payload.text);
      removeStored(StorageKeys.composePrefill);
      focusAtEnd();
    });
    const offFocus = onAppEvent('zarnu:native-focus-composer', focusAtEnd);
    return () => {
      offPrefill();
      offFocus();
    };
  }, [replaceText, focusAtEnd, initialText]);

  // One line at first, growing with the content up to 160 px, then scrolling.
  useLayoutEffect(() => {
    const field = fieldRef.current;
    if (!field) return;
    field.style.height = 'auto';
    field.style.height = `${Math.min(Math.max(field.scrollHeight, 40), 160)}px`;
  }, [text]);

  return { text, textRef, fieldRef, replaceText, focusAtEnd };
}
