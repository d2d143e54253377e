// What the workspace server's live notices mean for the query cache. A notice names what changed
// (a chat's events, a task's status, an approval...), never the record itself: each one marks
// exactly the cached reads that show it as stale, and the screens showing them read again.
import { cacheFamily, cacheKeys, type CacheFamily } from '../cacheKeys';
import { isObject } from '../values';

/** One notice of the stream: its event name and its data object. */
export interface LiveNotice {
  readonly name: string;
  readonly data: Readonly<Record<string, unknown>>;
}

/** Words added to a reply while it streams: `text` goes at `at` (UTF-16 code units). */
export interface ReplyDelta {
  readonly sessionId: string;
  readonly eventId: string;
  readonly at: number;
  readonly text: string;
}

/** A cached read to mark stale: every key starting with `queryKey`, or only it when `exact`. */
export interface CacheTarget {
  readonly queryKey: readonly unknown[];
  readonly exact?: true;
}

/** The notice an event of the stream carries; null when its data is not a JSON object. */
export function readNotice(name: string, data: string): LiveNotice | null {
  let parsed: unknown;
  try {
    parsed = JSON.parse(data);
  } catch {
    return null;
  }
  return isObject(parsed) ? { name, data: parsed } : null;
}

function text(data: LiveNotice['data'], field: string): string | null {
  const value = data[field];
  if (typeof value === 'string' && value !== '') return value;
  return typeof value === 'number' && Number.isFinite(value) ? String(value) : null;
}

/** The reply-delta a notice carries, or null when it is not one or a field is missing. */
export function replyDeltaOf(notice: LiveNotice): ReplyDelta | null {
  if (notice.name !== 'reply-delta') return null;
  const { at, text: added } = notice.data;
  const sessionId = text(notice.data, 'sessionId');
  const eventId = text(notice.data, 'eventId');
  if (sessionId === null || eventId === null || typeof added !== 'string') return null;
  if (typeof at !== 'number' || !Number.isInteger(at) || at < 0) return null;
  return { sessionId, eventId, at, text: added };
}

const family = (name: CacheFamily): CacheTarget => ({ queryKey: cacheFamily(name) });
const only = (queryKey: readonly unknown[]): CacheTarget => ({ queryKey, exact: true });
const under = (queryKey: readonly unknown[]): CacheTarget => ({ queryKey });

/** Everything cached: what a `reset` notice (or a resumption the server could not make) marks. */
export const EVERYTHING: readonly CacheTarget[] = [{ queryKey: [] }];

/**
 * The cached reads a notice makes stale, for the server at `url` (the address the reads are
 * keyed by). A notice that names no chat (or task) where one is expected marks the whole family.
 * `ready` and unknown notices mark nothing; `reply-delta` marks the chat's events, which is only
 * needed when the words cannot be added to the cached copy.
 */
export function cacheTargetsOf(url: string, notice: LiveNotice): readonly CacheTarget[] {
  const { data } = notice;
  const chat = text(data, 'sessionId');
  const task = text(data, 'taskId');
  // The chat list, without the project list kept beneath it (messages and chat records do not
  // change projects).
  const chatList = [only(cacheKeys.workspaceHome(url)), only(cacheKeys.workspaceHomeBare())];
  // A chat's events, without its own record kept beneath them.
  const chatEvents =
    chat === null ? family('session-detail') : only(cacheKeys.chatDetail(url, chat));

  switch (notice.name) {
    case 'chat-event':
      // The chat list shows each chat's latest activity.
      return [chatEvents, ...chatList];
    case 'reply-delta':
      return [chatEvents];
    case 'task-status':
      return [
        chat === null ? family('session-tasks') : under(cacheKeys.chatTasks(url, chat)),
        task === null ? family('native-task-audit') : only(cacheKeys.taskAudit(url, task)),
        family('reports'),
        family('neural-overview'),
        family('usage'),
        family('outputs-summary'),
        family('team-growth'),
      ];
    case 'task-audit':
      return [task === null ? family('native-task-audit') : only(cacheKeys.taskAudit(url, task))];
    case 'chat':
      return chat === null
        ? [family('workspace-home'), family('group-settings'), family('session-detail')]
        : [
            ...chatList,
            under(cacheKeys.chatSettings(chat)),
            // With the chat's own record this time.
            under(cacheKeys.chatDetail(url, chat)),
          ];
    case 'teammate':
      return [
        ...(chat === null
          ? [family('agent-board'), family('group-settings')]
          : [
              under(cacheKeys.chatAgents(url, chat)),
              under(cacheKeys.chatAgentsBare(chat)),
              under(cacheKeys.chatSettings(chat)),
            ]),
        family('workspace-members'),
        family('agent-library-summary'),
        family('neural-overview'),
      ];
    case 'approval':
      return [family('approvals'), family('reminders'), family('notifications')];
    case 'chat-memory':
      return [chat === null ? family('session-memory') : under(cacheKeys.chatMemory(url, chat))];
    case 'project-memory':
      return [
        family('native-memory-items'),
        family('memory-items'),
        family('member-profile-memory'),
        // The company goals are kept as a project memory.
        family('native-company-goals'),
      ];
    case 'output':
      return [
        family('native-artifacts'),
        family('artifacts'),
        family('member-profile-artifacts'),
        family('outputs-summary'),
      ];
    case 'schedule':
      return [family('native-schedules'), family('native-schedules-health')];
    case 'workflow':
      return [chat === null ? family('native-workflow') : under(cacheKeys.chatWorkflow(url, chat))];
    case 'project':
      return [family('workspace-home'), family('bootstrap'), family('native-company-goals')];
    case 'connector':
      return [family('native-connectors-providers'), family('native-connectors-connections')];
    case 'reset':
      return EVERYTHING;
    default:
      return [];
  }
}
