// Sending messages (each one a new chat task) and the actions of message and source cards.
import { languageHint } from '../normalize';
import { apiRequest } from '../transport';
import { asObject, firstChars, textOf } from '../values';
import { createMemoryItem } from './memory';
import { orNull, unlessEmpty, sessionPath } from './shared';

export interface MessageAttachment {
  fileId?: string | null;
  name?: string;
}

export interface MessageRouting {
  sessionAgentId?: string | null;
  targetAgentName?: string | null;
  recipientMode?: string | null;
  chatScope?: string | null;
  workPackageKind?: string | null;
  requireConfirmation?: boolean;
}

export interface SendMessageInput extends MessageRouting {
  text: string;
  attachments?: MessageAttachment[];
}

export interface QuickMessageInput extends MessageRouting {
  text: string;
  /** Server ids of uploaded files. */
  itemIds?: string[];
}

export interface SendResult {
  ok: true;
  taskId: string;
  task: unknown;
}

/** Every message becomes a new chat task on the server. */
export async function sendMessage(
  address: string,
  sessionId: string,
  input: SendMessageInput,
): Promise<SendResult> {
  const text = textOf(input.text).trim();
  const kind = textOf(input.workPackageKind).trim();
  const agentId = unlessEmpty(input.sessionAgentId);
  const body = {
    sessionId,
    sessionAgentId: agentId,
    targetAgentName: unlessEmpty(input.targetAgentName),
    title: text !== '' ? firstChars(text, 80) : 'Native client message',
    taskType: 'CHAT',
    inputText: text,
    artifactIds: (input.attachments ?? []).map((a) => textOf(a?.fileId)).filter((id) => id !== ''),
    mode: 'FAST',
    requireConfirmation: input.requireConfirmation === true || kind === 'human_confirm',
    chatScope: input.chatScope || (agentId ? 'DIRECT' : 'SESSION'),
    recipientMode: input.recipientMode || (agentId ? 'MENTIONED' : 'ALL'),
    languageHint: languageHint(text),
    workPackageHint:
      kind !== '' ? { kind, source: 'native-composer', selectedBy: 'user' } : undefined,
  };
  const task = await apiRequest(address, '/workspace/tasks', { method: 'POST', json: body });
  return { ok: true, taskId: textOf(asObject(task).id), task };
}

export function sendQuickMessage(
  address: string,
  sessionId: string,
  input: QuickMessageInput,
): Promise<SendResult> {
  const { itemIds, ...rest } = input;
  return sendMessage(address, sessionId, {
    ...rest,
    attachments: (itemIds ?? []).map((id) => ({ fileId: id, name: id })),
  });
}

export interface CardActionResult {
  ok: true;
  action: string;
  memoryId?: string;
  taskId?: string;
}

export interface MessageActionResult extends CardActionResult {
  messageId: string;
}

export interface SourceActionResult extends CardActionResult {
  sourceId: string;
}

/** Text members of a context object; members that are not texts count as missing. */
function contextText(context: unknown, key: string): string {
  const value = asObject(context)[key];
  return typeof value === 'string' ? value : '';
}

export async function messageAction(
  address: string,
  messageId: string,
  action: string,
  context: unknown,
): Promise<MessageActionResult> {
  const text = contextText(context, 'text').trim();
  const sessionId = contextText(context, 'sessionId');
  const projectId = contextText(context, 'projectId');
  const taskId = contextText(context, 'taskId');

  if (action === 'write-memory') {
    if (projectId === '' || text === '') throw new Error('PROJECT_AND_TEXT_REQUIRED_FOR_MEMORY');
    const item = await createMemoryItem(address, projectId, {
      text,
      title: firstChars(text, 48),
      memoryType: 'FACT',
      visibility: contextText(context, 'scope') === 'AGENT' ? 'PRIVATE' : 'PROJECT',
      sourceSessionId: unlessEmpty(sessionId),
      sourceTaskId: unlessEmpty(taskId),
      tags: ['zarnu', 'message-action', 'native-client'],
      metadata: {
        source: 'message-action',
        sourceMessageId: messageId,
        relatedAgentId: unlessEmpty(contextText(context, 'agentId')),
        relatedAgentName: unlessEmpty(contextText(context, 'agentName')),
      },
    });
    return { ok: true, messageId, action, memoryId: item.id };
  }

  if (sessionId === '' || text === '') {
    throw new Error('SESSION_AND_TEXT_REQUIRED_FOR_MESSAGE_ACTION');
  }
  let title: string;
  let kind: string;
  if (action === 'continue-training') {
    title = `Continue: ${firstChars(text, 32)}`;
    kind = 'continue';
  } else if (action === 'handle-block') {
    title = `Needs confirmation: ${firstChars(text, 28)}`;
    kind = 'confirmation';
  } else {
    title = `Follow up: ${firstChars(text, 32)}`;
    kind = 'advance';
  }
  const task = await apiRequest(address, '/workspace/tasks', {
    method: 'POST',
    json: {
      sessionId,
      taskType: 'CHAT',
      title,
      inputText: text,
      artifactIds: [],
      mode: 'QUALITY',
      requireConfirmation: action === 'handle-block',
      chatScope: 'SESSION',
      recipientMode: 'ALL',
      languageHint: languageHint(text),
      workPackageHint: {
        kind,
        source: 'native-message-context-menu',
        sourceMessageId: messageId,
        intent: contextText(context, 'intent') || action,
      },
    },
  });
  return { ok: true, messageId, action, taskId: textOf(asObject(task).id) };
}

const SOURCE_INSTRUCTIONS: Record<string, string> = {
  summarize: 'Summarize this source into a tight brief with bullets and next actions.',
  compare:
    'Compare this source with the current project context and point out what changed, what matches, and what conflicts.',
  extract: 'Extract the key facts, numbers, names, dates, and action items from this source.',
  translate: "Translate this source into the user's working language and keep the meaning precise.",
  critique:
    'Critique this source. Call out weak claims, missing evidence, risks, and what should be verified.',
  cite: 'Turn this source into a short citation-ready note that can be dropped back into the chat.',
};

export function sourcePrompt(action: string, sourceText: string): string {
  const instruction = Object.prototype.hasOwnProperty.call(SOURCE_INSTRUCTIONS, action)
    ? SOURCE_INSTRUCTIONS[action]
    : 'Work on this source and return the result in chat.';
  return `${instruction}\n\n${sourceText}`;
}

export async function sourceAction(
  address: string,
  sourceId: string,
  action: string,
  context: unknown,
): Promise<SourceActionResult> {
  const sessionId = contextText(context, 'sessionId');
  let projectId = contextText(context, 'projectId');
  if (projectId === '' && sessionId !== '') {
    const session = await orNull(apiRequest(address, sessionPath(sessionId)));
    projectId = textOf(asObject(session).projectId);
  }
  const rawTitle = contextText(context, 'title').trim();
  const title = rawTitle !== '' ? rawTitle : sourceId;
  const rawUrl = contextText(context, 'url').trim();
  const url = rawUrl !== '' ? rawUrl : undefined;
  const sourceText = url ? `${title}\n${url}` : title;

  if (action === 'save') {
    if (projectId === '') throw new Error('PROJECT_REQUIRED_FOR_SOURCE_SAVE');
    const item = await createMemoryItem(address, projectId, {
      text: sourceText,
      title: firstChars(title, 80),
      memoryType: 'FACT',
      visibility: 'PROJECT',
      sourceSessionId: unlessEmpty(sessionId),
      tags: ['zarnu', 'source-card', 'native-client'],
      metadata: { source: 'source-card', sourceId, sourceUrl: url },
    });
    return { ok: true, sourceId, action, memoryId: item.id };
  }

  if (sessionId === '') throw new Error('SESSION_REQUIRED_FOR_SOURCE_ACTION');
  const prompt = sourcePrompt(action, sourceText);
  const task = await apiRequest(address, '/workspace/tasks', {
    method: 'POST',
    json: {
      sessionId,
      taskType: 'CHAT',
      title: `${action}: ${firstChars(title, 32)}`,
      inputText: prompt,
      artifactIds: [],
      mode: 'QUALITY',
      requireConfirmation: false,
      chatScope: 'SESSION',
      recipientMode: 'ALL',
      languageHint: languageHint(prompt),
      workPackageHint: {
        kind: `source-${action}`,
        source: 'native-source-card',
        sourceId,
        sourceUrl: url,
      },
    },
  });
  return { ok: true, sourceId, action, taskId: textOf(asObject(task).id) };
}
