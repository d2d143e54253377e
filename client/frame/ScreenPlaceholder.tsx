import './ScreenPlaceholder.css';

// Stands in for a screen that is not in this build yet, so its route still has a title and a page.
export function ScreenPlaceholder({ title, testId }: { title: string; testId?: string }) {
  return (
    <section className="z-placeholder" aria-labelledby="z-placeholder-title" data-testid={testId}>
      <div className="z-placeholder__card">
        <h1 id="z-placeholder-title">{title}</h1>
        <div className="z-placeholder__lines" aria-hidden="true">
          <span className="z-shimmer" />
          <span className="z-shimmer" />
          <span className="z-shimmer" />
        </div>
      </div>
    </section>
  );
}
