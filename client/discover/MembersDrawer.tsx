import { localText, ProfessionCatalogue, useAppStore, type Profession } from '../core';
import { Pulse } from '../ui';
import { teammateFor } from './growthRules';
import { useChatAgents, useMembersHome } from './queries';
import '../ui/styles/tones.css';
import '../ui/styles/WorkspaceScreens.css';

/** The profession of the current project, as the workspace home lists it. */
function useCurrentProfession(): Profession | undefined {
  const url = useAppStore((s) => s.backendUrl);
  const projectId = useAppStore((s) => s.currentProjectId);
  const home = useMembersHome(url);
  const project = home.data?.projects.find((p) => p.id === projectId);
  return project ? ProfessionCatalogue.byId(project.professionId) : undefined;
}

export function MembersSubtitle() {
  const locale = useAppStore((s) => s.locale);
  const profession = useCurrentProfession();
  return profession ? profession.label[locale] || profession.label.en : '—';
}

export function MembersDrawer() {
  const url = useAppStore((s) => s.backendUrl);
  const sessionId = useAppStore((s) => s.currentSessionId);
  const locale = useAppStore((s) => s.locale);
  const profession = useCurrentProfession();
  const agents = useChatAgents(url, sessionId);

  if (!profession) {
    return (
      <div className="zw-drawer" data-testid="native-members-drawer">
        <p className="zw-muted">{localText('Pick a chat first', '先打开一个聊天', locale)}</p>
      </div>
    );
  }
  const chatAgents = sessionId ? (agents.data ?? []) : [];
  return (
    <div className="zw-drawer" data-testid="native-members-drawer">
      <ul className="zw-members">
        {profession.members.map((member) => {
          // The chat's teammates all belong to the current project, and so to its profession.
          const teammate = teammateFor(profession, member, chatAgents, () => profession.id);
          return (
            <li
              key={member.id}
              className="zw-members__row"
              data-testid="native-member-item"
              data-member-id={member.id}
            >
              <span className="zw-avatar" aria-hidden="true">
                {member.avatar}
              </span>
              <span className="zw-members__text">
                <span className="zw-members__name">{member.name}</span>
                <span className="zw-muted">{member.role[locale] || member.role.en}</span>
              </span>
              {teammate && teammate.state !== 'idle' ? (
                <span
                  className="zw-live-dot-wrap"
                  role="img"
                  aria-label={localText('Working now', '正在工作', locale)}
                  data-testid="native-member-working"
                >
                  <Pulse className="zw-live-dot" />
                </span>
              ) : null}
            </li>
          );
        })}
      </ul>
    </div>
  );
}
