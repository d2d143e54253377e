export { ChatsPage } from './ChatsPage';
