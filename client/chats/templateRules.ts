// Rules of the templates drawer: the category chips, which templates show, and the run line.
import { bilingualText, type Locale, type TaskTemplate } from '../core';

/** The chip that shows every category. */
export const ALL_CATEGORIES = 'All';

/** "All", then each distinct non-empty category in the order it first occurs. */
export function templateCategories(templates: readonly TaskTemplate[]): string[] {
  const seen = new Set<string>();
  for (const t of templates) {
    if (t.category !== '') seen.add(t.category);
  }
  return [ALL_CATEGORIES, ...seen];
}

/**
 * Templates in the selected category whose displayed title, description or category label
 * holds the search text (trimmed, any case).
 */
export function visibleTemplates(
  templates: readonly TaskTemplate[],
  category: string,
  search: string,
  locale: Locale,
): TaskTemplate[] {
  const query = search.trim().toLowerCase();
  return templates.filter((t) => {
    if (category !== ALL_CATEGORIES && t.category !== category) return false;
    if (query === '') return true;
    return [t.title, t.description, t.category].some((text) =>
      bilingualText(text, locale).toLowerCase().includes(query),
    );
  });
}

/** "~2 min · 1,204 runs": minutes rounded up, runs in the system's digit grouping. */
export function templateRunLine(template: TaskTemplate, locale: Locale): string {
  const minutes = Math.ceil(template.estimatedDurationS / 60);
  const count = template.usedCount.toLocaleString();
  return locale === 'zh'
    ? `约 ${minutes} 分钟 · ${count} 次使用`
    : `~${minutes} min · ${count} runs`;
}
