import { useAppStore } from '../core';
import { AttachBar } from './AttachBar';
import { Composer } from './Composer';
import { ConversationList } from './ConversationList';
import { ConversationView } from './ConversationView';
import { DroppedTray } from './DroppedTray';
import './ChatsPage.css';

/** The home screen: the chat list beside the work column (one of the two at a time on narrow windows). */
export function ChatsPage() {
  const sidebarOpen = useAppStore((s) => s.mobileSidebarOpen);
  return (
    <div className={sidebarOpen ? 'zc-page zc-page-sidebar' : 'zc-page'}>
      <ConversationList />
      <div className="zc-work">
        <ConversationView />
        <AttachBar />
        <DroppedTray />
        <Composer />
      </div>
    </div>
  );
}
