import { useEffect, type RefObject } from 'react';

/** How close to its end a log counts as read to the bottom (rounding, a last partial line). */
const AT_BOTTOM_PX = 24;

function atBottom(el: HTMLElement): boolean {
  return el.scrollHeight - el.scrollTop - el.clientHeight <= AT_BOTTOM_PX;
}

/**
 * Keeps a scrolling log at its newest entry when the room around it or its content changes size
 * (a bar appearing above it, the window resized, an entry growing), as long as the reader was at
 * the bottom. A reader who scrolled up stays where they are until they come back down.
 */
export function useKeepAtBottom(ref: RefObject<HTMLElement | null>): void {
  useEffect(() => {
    const log = ref.current;
    if (!log || typeof ResizeObserver === 'undefined') return;
    let stick = true;
    let lastTop = log.scrollTop;
    const onScroll = () => {
      const top = log.scrollTop;
      // Moving up is the reader's doing; moving down (a smooth scroll to a new message, say)
      // keeps whatever they chose, until the bottom is reached.
      if (atBottom(log)) stick = true;
      else if (top < lastTop) stick = false;
      lastTop = top;
    };
    const pin = () => {
      if (!stick || atBottom(log)) return;
      log.scrollTop = log.scrollHeight;
      lastTop = log.scrollTop;
    };
    // A new entry's first report is its arrival, which the log's own scroll to a new message
    // handles (smoothly); only later changes of size need pinning.
    const arriving = new Set<Element>();
    const sizes = new ResizeObserver((changes) => {
      let resized = false;
      for (const change of changes) {
        if (!arriving.delete(change.target)) resized = true;
      }
      if (resized) pin();
    });
    sizes.observe(log);
    const watched = new Set<Element>();
    const watchEntries = () => {
      const current = new Set(Array.from(log.children));
      for (const el of watched) {
        if (current.has(el)) continue;
        sizes.unobserve(el);
        watched.delete(el);
        arriving.delete(el);
      }
      for (const el of current) {
        if (watched.has(el)) continue;
        sizes.observe(el);
        watched.add(el);
        arriving.add(el);
      }
    };
    watchEntries();
    const entries = new MutationObserver(watchEntries);
    entries.observe(log, { childList: true });
    log.addEventListener('scroll', onScroll, { passive: true });
    return () => {
      log.removeEventListener('scroll', onScroll);
      entries.disconnect();
      sizes.disconnect();
    };
  }, [ref]);
}
