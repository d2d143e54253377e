// Rules of the conversation view: task digest, status line and message labels.

export interface TaskLike {
  id: string;
  status: string;
  title: string;
  agent?: string | null;
}

/** Identity of a task list as far as the store's readers care. */
export function taskDigest(tasks: readonly TaskLike[]): string {
  return tasks.map((t) => `${t.id}:${t.status}:${t.title}`).join('|');
}

export type PresenceLine =
  { kind: 'working'; agent: string } | { kind: 'teammates'; count: number } | { kind: 'connected' };

export function presenceLine(tasks: readonly TaskLike[], agentCount: number): PresenceLine {
  const running = tasks.find((t) => t.status === 'RUNNING');
  if (running) return { kind: 'working', agent: running.agent || 'AI' };
  if (agentCount > 0) return { kind: 'teammates', count: agentCount };
  return { kind: 'connected' };
}

export function senderInitial(sender: string): string {
  const first = Array.from(sender.trim())[0];
  return first ? first.toUpperCase() : 'A';
}

export function quoteOf(message: { id: string; text: string }): { id: string; text: string } {
  return { id: message.id, text: Array.from(message.text).slice(0, 80).join('') };
}
