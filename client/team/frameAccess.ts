// What the team screens take from the application frame.
export { errorText } from '../frame/errorText';
export { InlineStatusBox } from '../frame/InlineStatusBox';
export { navigate } from '../frame/router';
export { SettingSection } from '../frame/SettingSection';
export { useToast } from '../frame/toasts';
export type { ToastCalls } from '../frame/toasts';
export { StatTile } from '../frame/StatTile';
export { targetGroupId } from '../frame/warmup';
