// What the chats screens take from the application frame.
export { DrawerPanel } from '../frame/DrawerPanel';
export { errorText } from '../frame/errorText';
export { InlineStatusBox } from '../frame/InlineStatusBox';
export { lazyView } from '../frame/lazyView';
export { navigate } from '../frame/router';
export { StatTile } from '../frame/StatTile';
export { useToast } from '../frame/toasts';
export type { ToastCalls } from '../frame/toasts';
