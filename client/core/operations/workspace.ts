// The workspace overview: bootstrap, the project and chat lists, the chat a message goes to
// when none is open.
import { normalizeProject, normalizeSession } from '../normalize';
import { ProfessionCatalogue } from '../professions';
import type { ChatSession, WorkspaceBootstrap, WorkspaceProject } from '../records';
import { apiRequest } from '../transport';
import { asObject, textOf } from '../values';
import { projectListRequest, sessionListRequest } from './shared';

export async function workspaceBootstrap(address: string): Promise<WorkspaceBootstrap> {
  return asObject(await apiRequest(address, '/workspace/bootstrap')) as WorkspaceBootstrap;
}

/** A second name of `workspaceBootstrap`. */
export const bootstrap = workspaceBootstrap;

export interface WorkspaceHome {
  projects: WorkspaceProject[];
  sessions: ChatSession[];
}

/** The workspace's projects as the server sends them. */
export function projectList(address: string): Promise<unknown[]> {
  return projectListRequest(address);
}

/**
 * The workspace's projects and chats. A caller that keeps the project list (`projectList`)
 * passes it and saves reading it again; the chats are always read.
 */
export async function workspaceHome(
  address: string,
  projectsRead?: Promise<unknown[]>,
): Promise<WorkspaceHome> {
  const [projects, sessions] = await Promise.all([
    projectsRead ?? projectListRequest(address),
    sessionListRequest(address),
  ]);
  return { projects: projects.map(normalizeProject), sessions: sessions.map(normalizeSession) };
}

/** The group chat a message goes to when no chat is open; made when there is none. */
export async function ensureQuickdropSession(address: string): Promise<string> {
  const sessions = (await sessionListRequest(address)).map(asObject);
  const found = sessions.find((s) => !textOf(s.title).startsWith('DM · ')) ?? sessions[0];
  if (found) return textOf(found.id);

  let project = asObject((await projectListRequest(address))[0]);
  if (Object.keys(project).length === 0) {
    const created = asObject(
      await apiRequest(address, '/workspace/projects', {
        method: 'POST',
        json: { professionIds: [ProfessionCatalogue.first().id] },
      }),
    );
    const createdSessions = Array.isArray(created.sessions) ? created.sessions : [];
    if (createdSessions.length > 0) return textOf(asObject(createdSessions[0]).id);
    project = asObject((await projectListRequest(address))[0]);
  }
  if (Object.keys(project).length === 0) throw new Error('No workspace project available');
  const chat = asObject(
    await apiRequest(address, '/workspace/sessions', {
      method: 'POST',
      json: {
        projectId: textOf(project.id),
        title: 'Operations command room',
        sessionMode: 'CHAT',
      },
    }),
  );
  return textOf(chat.id);
}
