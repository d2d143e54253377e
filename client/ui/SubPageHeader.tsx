import type { ReactNode } from 'react';

// The sticky header of a page reached from another: one step back, and the page's title.
export function SubPageHeader({ title, aside }: { title: string; aside?: ReactNode }) {
  return (
    <header className="zw-screen__header zw-screen__header--sub">
      <button
        type="button"
        className="zw-back"
        aria-label="Back"
        title="Back"
        onClick={() => window.history.back()}
        data-testid="native-subpage-back"
      >
        ‹
      </button>
      <h1 className="zw-screen__title">{title}</h1>
      {aside}
    </header>
  );
}
