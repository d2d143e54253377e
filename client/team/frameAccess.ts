// What the team screens take from the application frame.
export { errorText } from '../frame/errorText';
export { navigate } from '../frame/router';
export { useToast } from '../frame/toasts';
export type { ToastCalls } from '../frame/toasts';
export { StatTile } from '../frame/StatTile';
export { targetGroupId } from '../frame/warmup';
