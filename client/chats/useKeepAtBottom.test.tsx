// @vitest-environment jsdom
import { act, cleanup, render } from '@testing-library/react';
import { useRef } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useKeepAtBottom } from './useKeepAtBottom';

// jsdom lays nothing out: the log's sizes are set by hand and size changes reported by hand.
let report: (targets: Element[]) => void = () => undefined;
class FakeResizeObserver {
  constructor(private readonly callback: ResizeObserverCallback) {
    report = (targets) =>
      this.callback(
        targets.map((target) => ({ target }) as ResizeObserverEntry),
        this as unknown as ResizeObserver,
      );
  }
  observe() {}
  unobserve() {}
  disconnect() {}
}

function Log({ entries }: { entries: number }) {
  const ref = useRef<HTMLDivElement>(null);
  useKeepAtBottom(ref);
  return (
    <div ref={ref} data-testid="log">
      {Array.from({ length: entries }, (_, i) => (
        <p key={i}>entry {i}</p>
      ))}
    </div>
  );
}

/** A log whose content is `content` px high, seen through a `height` px window. */
function sized(el: HTMLElement, size: { content: number; height: number }) {
  let top = 0;
  Object.defineProperties(el, {
    scrollHeight: { configurable: true, get: () => size.content },
    clientHeight: { configurable: true, get: () => size.height },
    scrollTop: {
      configurable: true,
      get: () => top,
      set: (v: number) => (top = Math.max(0, Math.min(v, size.content - size.height))),
    },
  });
  // What a real observer reports as soon as it starts watching.
  act(() => report([el, ...Array.from(el.children)]));
  const scrollTo = (v: number) => {
    el.scrollTop = v;
    el.dispatchEvent(new Event('scroll'));
  };
  return { scrollTo, bottom: () => size.content - size.height };
}

beforeEach(() => vi.stubGlobal('ResizeObserver', FakeResizeObserver));
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe('the message log at its newest message', () => {
  it('stays at the bottom when the room around it shrinks or an entry grows', () => {
    const view = render(<Log entries={3} />);
    const log = view.getByTestId('log');
    const size = { content: 2000, height: 600 };
    const { scrollTo, bottom } = sized(log, size);
    scrollTo(bottom());

    // The task bar appears above the log.
    size.height = 520;
    act(() => report([log]));
    expect(log.scrollTop).toBe(bottom());

    // The last entry grows (a card fills in).
    size.content = 2300;
    act(() => report([log.lastElementChild!]));
    expect(log.scrollTop).toBe(bottom());
  });

  it('never pulls a reader who scrolled up, and holds again once they are back down', () => {
    const view = render(<Log entries={3} />);
    const log = view.getByTestId('log');
    const size = { content: 2000, height: 600 };
    const { scrollTo, bottom } = sized(log, size);
    scrollTo(bottom());
    scrollTo(400);

    size.height = 500;
    act(() => report([log]));
    expect(log.scrollTop).toBe(400);

    scrollTo(bottom());
    size.height = 450;
    act(() => report([log]));
    expect(log.scrollTop).toBe(bottom());
  });

  it("leaves a new entry's arrival to the log's own scroll", () => {
    const view = render(<Log entries={3} />);
    const log = view.getByTestId('log');
    const size = { content: 2000, height: 600 };
    const { scrollTo, bottom } = sized(log, size);
    scrollTo(bottom());

    view.rerender(<Log entries={4} />);
    size.content = 2100;
    // The mutation observer has taken the new entry in; its first report is its arrival.
    return Promise.resolve().then(() => {
      act(() => report([log.lastElementChild!]));
      expect(log.scrollTop).toBe(1400);
      act(() => report([log.lastElementChild!]));
      expect(log.scrollTop).toBe(bottom());
    });
  });
});
