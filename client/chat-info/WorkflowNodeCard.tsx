import { asList, bilingualText, localText, useAppStore } from '../core';
import type { StepType, WorkflowContext, WorkflowNode } from './workflowRules';

interface Props {
  node: WorkflowNode;
  ctx: WorkflowContext;
  agentKeyMap: Readonly<Record<string, string>>;
  removable: boolean;
  onRename(label: string): void;
  onChangeType(type: StepType): void;
  onPickAssignee(agentId: string): void;
  onToggleDecider(humanId: string): void;
  onRemove(): void;
}

/** One step of the chain: its badge, name, kind, who handles it, and the remove button. */
export function WorkflowNodeCard({ node, ctx, agentKeyMap, removable, ...on }: Props) {
  const locale = useAppStore((s) => s.locale);
  const t = (en: string, zh: string) => localText(en, zh, locale);
  const human = node.type === 'HUMAN_GATE';
  const mapped = node.agentKey ? agentKeyMap[node.agentKey] : undefined;
  const assignee = ctx.agents.some((a) => a.agentId === mapped) ? (mapped ?? '') : '';
  const deciders = asList(node.targetUserIds);
  const name = bilingualText(node.label, locale) || node.key;

  return (
    <article
      className="zt-wf-node"
      data-testid="native-workflow-node"
      data-key={node.key}
      data-type={node.type}
      aria-label={name}
    >
      <div className="zt-wf-node__head">
        <span
          className={human ? 'zt-wf-badge zt-wf-badge--human' : 'zt-wf-badge'}
          aria-hidden="true"
        >
          {human ? '人' : 'AI'}
        </span>
        <input
          className="z-input zt-wf-node__label"
          data-testid="native-workflow-node-label"
          value={node.label}
          aria-label={t('Step name', '节点名称')}
          onChange={(e) => on.onRename(e.target.value)}
        />
        <select
          className="z-input zt-wf-node__type"
          data-testid="native-workflow-node-type"
          value={node.type}
          aria-label={t('Step type', '节点类型')}
          onChange={(e) => on.onChangeType(e.target.value === 'HUMAN_GATE' ? 'HUMAN_GATE' : 'AI')}
        >
          <option value="AI">AI</option>
          <option value="HUMAN_GATE">{t('Human', '真人')}</option>
        </select>
        <button
          type="button"
          className="zt-wf-node__remove"
          data-testid="native-workflow-node-remove"
          disabled={!removable}
          aria-label={t(`Remove ${name}`, `删除 ${name}`)}
          title={t('Remove step', '删除节点')}
          onClick={on.onRemove}
        >
          ×
        </button>
      </div>
      {node.description && <p className="zt-wf-node__description">{node.description}</p>}
      {human ? (
        <fieldset className="zt-wf-humans" data-testid="native-workflow-human-assignees">
          <legend className="zt-wf-humans__caption">{t('Needs human', '待真人处理')}</legend>
          {ctx.humans.map((h) => (
            <label key={h.id} className="zt-wf-human" data-testid="native-workflow-human-assignee">
              <input
                type="checkbox"
                checked={deciders.includes(h.id)}
                onChange={() => on.onToggleDecider(h.id)}
              />
              <span>{h.name}</span>
              {h.role && <span className="zt-wf-human__role">{bilingualText(h.role, locale)}</span>}
            </label>
          ))}
        </fieldset>
      ) : (
        <select
          className="z-input"
          data-testid="native-workflow-node-ai-select"
          value={assignee}
          aria-label={t('AI assignee', 'AI 处理人')}
          onChange={(e) => on.onPickAssignee(e.target.value)}
        >
          <option value="">{t('Pick AI assignee', '选择 AI 处理人')}</option>
          {ctx.agents.map((a) => (
            <option key={a.agentId} value={a.agentId}>
              {`${a.name} · ${a.lastGrowth ? bilingualText(a.lastGrowth, locale) : t('AI teammate', 'AI 队友')}`}
            </option>
          ))}
        </select>
      )}
    </article>
  );
}
