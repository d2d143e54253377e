// What the chats screens take from the application frame.
export { errorText } from '../frame/errorText';
export { navigate } from '../frame/router';
export { useToast } from '../frame/toasts';
export type { ToastCalls } from '../frame/toasts';
