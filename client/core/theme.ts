export type Theme = 'light' | 'dark';

export type ThemeProperty =
  | '--c-brand'
  | '--c-brand-dark'
  | '--c-brand-tint'
  | '--c-ink'
  | '--c-ink-mute'
  | '--c-ink-soft'
  | '--c-surface'
  | '--c-surface-bg'
  | '--c-surface-soft'
  | '--c-line'
  | '--c-info'
  | '--c-info-tint'
  | '--c-warn'
  | '--c-danger';

export const themePalette: Readonly<Record<Theme, Readonly<Record<ThemeProperty, string>>>> = {
  light: {
    '--c-brand': '#0EA56F',
    '--c-brand-dark': '#086B49',
    '--c-brand-tint': '#DCFAEC',
    '--c-ink': '#14213D',
    '--c-ink-mute': '#6B7280',
    '--c-ink-soft': '#3F4754',
    '--c-surface': '#FFFFFF',
    '--c-surface-bg': '#F7F9FB',
    '--c-surface-soft': '#EFF3F6',
    '--c-line': '#E5EAF0',
    '--c-info': '#2563EB',
    '--c-info-tint': '#E0EAFB',
    '--c-warn': '#D97706',
    '--c-danger': '#DC2626',
  },
  dark: {
    '--c-brand': '#21D08A',
    '--c-brand-dark': '#14A26B',
    '--c-brand-tint': '#0F2A20',
    '--c-ink': '#ECEFF6',
    '--c-ink-mute': '#97A0AE',
    '--c-ink-soft': '#C2C9D5',
    '--c-surface': '#11151D',
    '--c-surface-bg': '#080B11',
    '--c-surface-soft': '#161B25',
    '--c-line': '#232A36',
    '--c-info': '#5388F5',
    '--c-info-tint': '#14213A',
    '--c-warn': '#F59E0B',
    '--c-danger': '#EF4444',
  },
};

export const RAISED_SHADOW = '0 8px 32px rgba(20, 30, 50, .12)';
export const FONT_STACK =
  'ui-sans-serif,system-ui,-apple-system,BlinkMacSystemFont,Segoe UI,Inter,sans-serif';
export const WINDOW_THEME_COLOR = '#0EA56F';

/**
 * Puts the theme on the document root: the class "dark" and the palette as custom properties,
 * plus the shadow and font stack, which do not depend on the theme.
 */
export function applyTheme(theme: Theme, root?: HTMLElement): void {
  const el = root ?? (typeof document !== 'undefined' ? document.documentElement : undefined);
  if (!el) return;
  el.classList.toggle('dark', theme === 'dark');
  const palette = themePalette[theme];
  for (const [name, value] of Object.entries(palette)) el.style.setProperty(name, value);
  el.style.setProperty('--shadow-raised', RAISED_SHADOW);
  el.style.setProperty('--font-stack', FONT_STACK);
  el.style.colorScheme = theme;
}

/** "dark" when the system asks for a dark colour scheme, else "light". */
export function systemTheme(): Theme {
  try {
    if (typeof window !== 'undefined' && typeof window.matchMedia === 'function') {
      return window.matchMedia('(prefers-color-scheme: dark)').matches ? 'dark' : 'light';
    }
  } catch {
    // no media queries: fall through
  }
  return 'light';
}
