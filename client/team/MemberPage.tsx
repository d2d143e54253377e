import { localText, useAppStore, type SessionAgent } from '../core';
import { resolveMember } from './memberProfile';
import { MemberProfileView } from './MemberProfileView';
import { useAgentBoard } from './queries';
import './TeamPage.css';
import './MemberPage.css';

const noAgents: SessionAgent[] = [];

/**
 * The profile of one AI teammate ("/team/{memberId}"), read in the context of the current chat.
 * With no chat current (a reload on this page, say) it is the catalogue member alone: a chat
 * is chosen by the user, never by this page.
 */
export function MemberPage({ memberId }: { memberId: string }) {
  const locale = useAppStore((s) => s.locale);
  const url = useAppStore((s) => s.backendUrl);
  const currentSessionId = useAppStore((s) => s.currentSessionId);
  const board = useAgentBoard(url, currentSessionId);

  const agents = board.data ?? noAgents;
  const resolved = resolveMember(memberId, agents, locale);
  if (!resolved) {
    // A teammate of the current chat is only known once its board has arrived.
    const waiting = !!currentSessionId && board.isPending;
    return (
      <div className="zm-page zm-page--center" data-testid="native-member-page">
        <p className="zm-muted" role="status">
          {waiting
            ? localText('Loading…', '加载中…', locale)
            : localText('AI not found', '没找到这个 AI', locale)}
        </p>
      </div>
    );
  }
  // Keyed by the profile, so the editors start afresh for another AI.
  return <MemberProfileView key={resolved.profile.id} resolved={resolved} />;
}
