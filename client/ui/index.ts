// Small views every screen uses, below the frame and the features and above core. Import from
// here only; the shared style sheets in styles/ are imported by path by the views that use
// their classes, so each loads with the first screen or drawer that needs it.

// Panels and dialogs
export { DrawerPanel } from './DrawerPanel';
export type { DrawerPanelProps } from './DrawerPanel';
export { InfoDialog } from './InfoDialog';

// Rows, boxes and headers
export { InlineStatusBox } from './InlineStatusBox';
export type { InlineStatusBoxProps } from './InlineStatusBox';
export { StatTile } from './StatTile';
export type { StatTileProps } from './StatTile';
export { SettingSection } from './SettingSection';
export type { SettingSectionProps } from './SettingSection';
export { SettingRow } from './SettingRow';
export type { SettingRowProps } from './SettingRow';
export { SegmentedChoice } from './SegmentedChoice';
export type { ChoiceOption, SegmentedChoiceProps } from './SegmentedChoice';
export { SubPageHeader } from './SubPageHeader';
export { EntranceRow } from './EntranceRow';
export type { EntranceRowProps, EntranceTint } from './EntranceRow';

// Toasts: `useToast()` in views; `showToast` / `toast` for code outside views.
export { ToastLayer } from './ToastLayer';
export {
  makeToastId,
  registerToastAccess,
  showToast,
  toast,
  TOAST_LIFETIME_MS,
  useToast,
} from './toasts';
export type { Toast, ToastCalls, ToastTone } from './toasts';

// Repeating motion: the shared classes of assets/styles.css, paused while nobody is looking.
export { BEAT_MS, trackMotion, useBeat, useMotionAllowed } from './motion';
export { Pulse } from './Pulse';

// Loading and timing
export { lazyView } from './lazyView';
export { useStartAfter } from './useStartAfter';
