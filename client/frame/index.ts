// The application frame: boot, root, sign-in, routes, layout and the pieces every screen shares.
export { bootClient } from './boot';
export { createQueryCache, QUERY_STALE_MS } from './queryCache';
export { Root } from './Root';
export { navigate, useRoutePath } from './router';
export type { NavigateOptions } from './router';
export { matchRoute } from './routes';
export { useMediaQuery, WIDE_QUERY } from './useMediaQuery';
export type { RouteMatch } from './routes';

// Toasts: `useToast()` in views; `showToast` / `toast` for code outside views.
export { ToastLayer } from './ToastLayer';
export { showToast, toast, useToast, TOAST_LIFETIME_MS } from './toasts';
export type { ToastCalls, ToastTone } from './toasts';
export { errorText } from './errorText';

// Shared small views
export { DrawerFrame } from './DrawerFrame';
export type { DrawerFrameProps } from './DrawerFrame';
export { SettingSection } from './SettingSection';
export { SettingRow } from './SettingRow';
export { StatTile } from './StatTile';
export { InlineStatusBox } from './InlineStatusBox';
export { SegmentedChoice } from './SegmentedChoice';
export { ScreenPlaceholder } from './ScreenPlaceholder';
export { lazyView } from './lazyView';

// Repeating motion: the shared classes of assets/styles.css, paused while nobody is looking.
export { useBeat, useMotionAllowed } from './motion';
export { Pulse } from './Pulse';
