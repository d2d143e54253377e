// Task, collaboration and approval templates, and starting a new chat from one.
import { matchProfession, normalizeStrategyTemplates, normalizeTaskTemplates } from '../normalize';
import type { TaskTemplate } from '../records';
import { apiRequest } from '../transport';
import { asObject, isObject, textOf, textOr } from '../values';
import { listOf, orNull, projectListRequest, sessionPath } from './shared';

interface TemplateLists {
  tasks: unknown[];
  collaboration: unknown[];
  approval: unknown[];
}

/**
 * The three template lists; one that fails counts as empty. When all three fail the first
 * failure is raised (with `failWhenAllFail`), because a failure is not an empty result.
 */
async function templateLists(address: string, failWhenAllFail = false): Promise<TemplateLists> {
  const answers = await Promise.allSettled([
    apiRequest(address, '/workspace/templates'),
    apiRequest(address, '/workspace/collaboration-templates'),
    apiRequest(address, '/workspace/approval-strategy-templates'),
  ]);
  if (failWhenAllFail && answers.every((a) => a.status === 'rejected')) {
    throw (answers[0] as PromiseRejectedResult).reason;
  }
  const [tasks, collaboration, approval] = answers.map((a) =>
    a.status === 'fulfilled' ? listOf(a.value) : [],
  );
  return { tasks, collaboration, approval };
}

export async function listTemplates(address: string): Promise<TaskTemplate[]> {
  const lists = await templateLists(address, true);
  return [
    ...normalizeTaskTemplates(lists.tasks),
    ...normalizeStrategyTemplates(lists.collaboration, 'Collaboration', 120),
    ...normalizeStrategyTemplates(lists.approval, 'Approval', 30),
  ];
}

/** The collaboration template that suits a project's team kind. */
export function collaborationTemplateFor(project?: unknown): string {
  if (!isObject(project)) return 'merchant-ops-loop';
  switch (matchProfession(project)) {
    case 'founder':
    case 'marketing':
    case 'content':
      return 'sales-strike-team';
    case 'contract-review':
      return 'contract-risk-ladder';
    case 'proposal-writer':
      return 'proposal-delivery-team';
    default:
      return 'merchant-ops-loop';
  }
}

export interface UseTemplateOptions {
  projectId?: string | null;
  title?: string;
  /** The category the user picked the template under; the server is not told. */
  category?: string;
  inputText?: string;
  templateInputs?: Record<string, unknown>;
}

export interface TemplateStart {
  sessionId: string;
  projectId: string;
  taskId?: string;
}

const hasId = (id: string) => (t: unknown) => isObject(t) && textOf(t.id) === id;

/**
 * Starts a new chat from a template. (Components may import it under another name, such as
 * `startFromTemplate`, so that the hooks linter does not take it for a hook.)
 */
export async function useTemplate(
  address: string,
  templateId: string,
  options: UseTemplateOptions = {},
): Promise<TemplateStart> {
  const projects = await projectListRequest(address);
  const projectId =
    options.projectId || (isObject(projects[0]) ? textOf(projects[0].id) : '') || '';
  if (projectId === '') throw new Error('PROJECT_REQUIRED_FOR_TEMPLATE');
  const project = projects.find(hasId(projectId));

  const chat = asObject(
    await apiRequest(address, '/workspace/sessions', {
      method: 'POST',
      json: {
        projectId,
        title: options.title || 'Template session',
        templateId,
        sessionMode: 'CHAT',
      },
    }),
  );
  const sessionId = textOf(chat.id);
  const lists = await templateLists(address);

  if (lists.collaboration.some(hasId(templateId))) {
    await apiRequest(address, `${sessionPath(sessionId)}/collaboration-template/apply`, {
      method: 'POST',
      json: { templateId, replaceExisting: true },
    });
    return { sessionId, projectId };
  }
  if (lists.approval.some(hasId(templateId))) {
    await apiRequest(address, `${sessionPath(sessionId)}/approval-strategy-template/apply`, {
      method: 'POST',
      json: { templateId },
    });
    return { sessionId, projectId };
  }
  const template = lists.tasks.find(hasId(templateId));
  if (isObject(template)) {
    await orNull(
      apiRequest(address, `${sessionPath(sessionId)}/collaboration-template/apply`, {
        method: 'POST',
        json: { templateId: collaborationTemplateFor(project), replaceExisting: true },
      }),
    );
    const task = asObject(
      await apiRequest(address, '/workspace/tasks', {
        method: 'POST',
        json: {
          sessionId,
          title: options.title || textOr('Template task', template.name),
          taskType: textOr('CUSTOM', template.defaultTaskType),
          inputText:
            options.inputText || textOr('Run this template', template.description, template.name),
          mode: textOr('QUALITY', template.defaultMode),
          templateId,
          templateInputs: options.templateInputs ?? {},
          memoryPolicy: {
            useSessionMemory: true,
            useProjectMemory: true,
            maxProjectMemoryItems: 6,
          },
        },
      }),
    );
    return { sessionId, projectId, taskId: textOf(task.id) };
  }
  return { sessionId, projectId };
}

/** `useTemplate` under a name the hooks linter does not take for a React hook. */
export const startFromTemplate = useTemplate;
