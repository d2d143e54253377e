import type { RefObject } from 'react';
import { localText, useAppStore } from '../core';

export function SkipLink({ target }: { target: RefObject<HTMLElement | null> }) {
  const locale = useAppStore((s) => s.locale);
  return (
    <a
      className="z-skip-link"
      href="#main"
      onClick={(event) => {
        // The fragment holds the route; moving focus must not change it.
        event.preventDefault();
        target.current?.focus();
      }}
    >
      {localText('Skip to workspace', '跳到当前工作区', locale)}
    </a>
  );
}
