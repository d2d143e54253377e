// Rules of the in-flight tasks bar and the recent activity toggle and panel.
import type { ChatMessage, Locale, TaskStatus } from '../core';
import { localText } from '../core';

export const MAX_CHIPS = 8;
export const MAX_PANEL_OUTPUTS = 6;
export const MAX_PANEL_REPLIES = 20;

export type DotTone = 'running' | 'brand' | 'warn' | 'danger' | 'muted';

export function statusDot(status: TaskStatus | string): DotTone {
  switch (status) {
    case 'RUNNING':
      return 'running';
    case 'SUCCESS':
      return 'brand';
    case 'BLOCKED':
    case 'PAUSED':
      return 'warn';
    case 'FAILED':
      return 'danger';
    default:
      return 'muted';
  }
}

/** The count on the activity toggle; nothing when there is nothing new. */
export function activityBadge(count: number): string | null {
  if (count <= 0) return null;
  return count > 9 ? '9+' : String(count);
}

/** Hour and minute of an activity: "3:05 PM" in English, "15:05" in Chinese. */
export function activityTime(iso: string, locale: Locale): string {
  const at = new Date(iso);
  if (Number.isNaN(at.getTime())) return '';
  if (locale === 'zh') {
    const pad = (n: number) => String(n).padStart(2, '0');
    return `${pad(at.getHours())}:${pad(at.getMinutes())}`;
  }
  const hour = at.getHours() % 12 || 12;
  const minute = String(at.getMinutes()).padStart(2, '0');
  return `${hour}:${minute} ${at.getHours() < 12 ? 'AM' : 'PM'}`;
}

export function activityCountLabel(count: number, locale: Locale): string {
  return localText(`${count} new activities`, `${count} 条新活动`, locale);
}

export interface ActivityItems {
  replies: { id: string; agentName?: string; text: string; receivedAt: string }[];
  outputs: { id: string; title: string; downloadUrl?: string; receivedAt: string }[];
}

/**
 * What a chat's messages add to the activity feed since they were last seen: teammates' replies
 * and the outputs they delivered, oldest first. `known` holds the ids seen before; without it
 * (the chat's first load) everything counts as already seen.
 */
export function newActivity(
  messages: readonly ChatMessage[],
  known: ReadonlySet<string> | undefined,
): ActivityItems {
  const found: ActivityItems = { replies: [], outputs: [] };
  if (!known) return found;
  for (const message of messages) {
    if (known.has(message.id) || message.role !== 'assistant') continue;
    const card = message.card;
    if (card?.type === 'OUTPUT') {
      found.outputs.push({
        id: card.artifactId,
        title: card.artifactTitle,
        downloadUrl: card.downloadUrl || undefined,
        receivedAt: message.createdAt,
      });
    } else if (message.text !== '') {
      found.replies.push({
        id: message.id,
        agentName: message.agentId,
        text: message.text,
        receivedAt: message.createdAt,
      });
    }
  }
  return found;
}
