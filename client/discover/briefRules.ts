// The boss brief's figures.
import type { Locale, OutputCounts } from '../core';

/** At most this many reports are listed as wins. */
export const WINS_LIMIT = 3;

function plural(n: number, one: string, many: string): string {
  return `${n} ${n === 1 ? one : many}`;
}

/** "5 docs · 8 commits · 2 emails drafted" / "5 篇文档 · 8 次提交 · 2 封邮件草稿". */
export function outputsLine(counts: OutputCounts, locale: Locale): string {
  if (locale === 'zh') {
    return `${counts.docs} 篇文档 · ${counts.commits} 次提交 · ${counts.emails} 封邮件草稿`;
  }
  return [
    plural(counts.docs, 'doc', 'docs'),
    plural(counts.commits, 'commit', 'commits'),
    `${plural(counts.emails, 'email', 'emails')} drafted`,
  ].join(' · ');
}
