import { localText, useAppStore } from '../core';

export function ThemeToggle() {
  const theme = useAppStore((s) => s.theme);
  const locale = useAppStore((s) => s.locale);
  const setTheme = useAppStore((s) => s.setTheme);
  return (
    <button
      type="button"
      className="z-titlebar__button"
      aria-label={localText('Toggle theme', '切换主题', locale)}
      title="Toggle theme · 切换主题"
      onClick={() => setTheme(theme === 'light' ? 'dark' : 'light')}
      data-testid="native-titlebar-theme"
      data-theme={theme}
    >
      {theme === 'light' ? '◐' : '◑'}
    </button>
  );
}
