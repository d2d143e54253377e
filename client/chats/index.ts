export { ChatsPage } from './ChatsPage';
// The task views the frame places on every page.
export { ActivityPanel } from './ActivityPanel';
export { ActivityToggle } from './ActivityToggle';
export { TaskAuditHost } from './TaskAuditHost';
export { TaskBar } from './TaskBar';
