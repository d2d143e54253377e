import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Fragment, useMemo, useState } from 'react';
import {
  agentBoard,
  applyRecommendedWorkflow,
  cacheFamily,
  cacheKeys,
  errorText,
  localText,
  saveSessionWorkflow,
  sessionWorkflow,
  useAppStore,
  workspaceHome,
  workspaceMembers,
  type CacheFamily,
  type SessionAgent,
} from '../core';
import { InlineStatusBox, useToast } from '../ui';
import { WorkflowNodeCard } from './WorkflowNodeCard';
import {
  addStep,
  changeStepType,
  defaultRouteLine,
  firstInvalidStep,
  humanTeammates,
  invalidStepWarning,
  loadDraft,
  pickAssignee,
  recommendedTemplate,
  removeStep,
  renameStep,
  toggleDecider,
  workflowToSave,
  type WorkflowContext,
  type WorkflowDraft,
} from './workflowRules';
import './WorkflowDrawer.css';

const noAgents: SessionAgent[] = [];

/** The workflow of the current chat: its chain of AI and human steps. */
export function WorkflowDrawer() {
  const locale = useAppStore((s) => s.locale);
  const sessionId = useAppStore((s) => s.currentSessionId);
  if (!sessionId) {
    return (
      <div className="zt-wf" data-testid="native-workflow-drawer">
        <InlineStatusBox>
          {localText(
            'Open a chat before editing its workflow.',
            '先打开一个聊天，再编辑它的流程。',
            locale,
          )}
        </InlineStatusBox>
      </div>
    );
  }
  return <WorkflowEditor key={sessionId} sessionId={sessionId} />;
}

function WorkflowEditor({ sessionId }: { sessionId: string }) {
  const locale = useAppStore((s) => s.locale);
  const backendUrl = useAppStore((s) => s.backendUrl);
  const currentProjectId = useAppStore((s) => s.currentProjectId);
  const queryClient = useQueryClient();
  const toast = useToast();
  const t = (en: string, zh: string) => localText(en, zh, locale);

  // The drawer's body exists only while it is open, so these reads run only then.
  const home = useQuery({
    queryKey: cacheKeys.workspaceHome(backendUrl),
    queryFn: () => workspaceHome(backendUrl),
  });
  const workflow = useQuery({
    queryKey: cacheKeys.chatWorkflow(backendUrl, sessionId),
    queryFn: () => sessionWorkflow(backendUrl, sessionId),
  });
  const agents = useQuery({
    queryKey: cacheKeys.chatAgents(backendUrl, sessionId),
    queryFn: () => agentBoard(backendUrl, sessionId),
  });
  const members = useQuery({
    queryKey: cacheKeys.workspaceMembers(backendUrl),
    queryFn: () => workspaceMembers(backendUrl),
  });

  const ctx: WorkflowContext = useMemo(
    () => ({
      agents: agents.data ?? noAgents,
      humans: humanTeammates(members.data, locale),
      locale,
    }),
    [agents.data, members.data, locale],
  );
  // Until the user edits, the draft follows every refresh of its sources; after that it is theirs
  // until it is saved, replaced by the recommended workflow, or the drawer closes.
  const loaded = useMemo(() => loadDraft(workflow.data, ctx), [workflow.data, ctx]);
  const [edited, setEdited] = useState<WorkflowDraft | null>(null);
  const draft = edited ?? loaded;
  const edit = (change: (d: WorkflowDraft) => WorkflowDraft) =>
    setEdited((current) => change(current ?? loaded));

  const [saving, setSaving] = useState(false);
  const [applying, setApplying] = useState(false);

  const chatProject = home.data?.sessions.find((s) => s.id === sessionId)?.projectId;
  const project =
    home.data?.projects.find((p) => p.id === chatProject) ??
    home.data?.projects.find((p) => p.id === currentProjectId);
  const templateId = recommendedTemplate(project?.professionId);

  const invalid = firstInvalidStep(draft);
  const showSteps = !workflow.isPending;
  const invalidate = (...families: CacheFamily[]) => {
    for (const family of families) {
      void queryClient.invalidateQueries({ queryKey: cacheFamily(family) });
    }
  };

  const save = async () => {
    if (saving) return;
    setSaving(true);
    try {
      await saveSessionWorkflow(backendUrl, sessionId, workflowToSave(draft, workflow.data));
      invalidate('native-workflow', 'agent-board', 'workspace-home', 'approvals', 'notifications');
      toast.success(t('Workflow saved', '流程已保存'));
      setEdited(null);
      const store = useAppStore.getState();
      if (store.openDrawer === 'workflow') store.setOpenDrawer(null);
    } catch (error) {
      toast.error(
        t(`Workflow save failed: ${errorText(error)}`, `流程保存失败：${errorText(error)}`),
      );
    } finally {
      setSaving(false);
    }
  };

  const applyRecommended = async () => {
    if (applying) return;
    setApplying(true);
    try {
      const applied = await applyRecommendedWorkflow(backendUrl, sessionId, templateId);
      queryClient.setQueryData(cacheKeys.chatWorkflow(backendUrl, sessionId), applied);
      invalidate('native-workflow', 'agent-board', 'workspace-home');
      toast.success(t('Workflow initialized', '协作流程已初始化'));
      setEdited(null);
    } catch (error) {
      toast.error(
        t(`Workflow init failed: ${errorText(error)}`, `流程初始化失败：${errorText(error)}`),
      );
    } finally {
      setApplying(false);
    }
  };

  return (
    <div className="zt-wf" data-testid="native-workflow-drawer" data-session-id={sessionId}>
      <div className="zt-wf__scroll">
        <section className="zt-wf-route">
          <span className="zt-wf-route__caption">{t('Chat default routing', '聊天默认派工')}</span>
          <strong data-testid="native-workflow-default-route">
            {defaultRouteLine(draft, workflow.data?.entryNodeKey, ctx)}
          </strong>
          <p className="zt-wf-route__note">
            {t(
              'After saving, the IM composer routes by this workflow. Human nodes show up in tasks, notifications, and approvals.',
              '保存后，IM 输入框会按这个流程默认派工；真人节点会同步到任务、通知和待审批。',
            )}
          </p>
        </section>

        <button
          type="button"
          className="z-button z-button--ghost z-button--block"
          data-testid="native-workflow-init"
          disabled={applying}
          onClick={() => void applyRecommended()}
        >
          {applying
            ? t('Initializing recommended workflow...', '正在初始化推荐流程...')
            : t(`Use recommended workflow · ${templateId}`, `使用推荐流程 · ${templateId}`)}
        </button>

        {workflow.isPending && (
          <InlineStatusBox>{t('Loading workflow...', '正在读取流程...')}</InlineStatusBox>
        )}
        {workflow.isError && !workflow.data && (
          <InlineStatusBox tone="danger">
            {t('Workflow request failed.', '流程请求失败。')}
          </InlineStatusBox>
        )}

        {showSteps &&
          draft.nodes.map((node, index) => (
            <Fragment key={node.key}>
              {index > 0 && (
                <span className="zt-wf-arrow" aria-hidden="true">
                  ↓
                </span>
              )}
              <WorkflowNodeCard
                node={node}
                ctx={ctx}
                agentKeyMap={draft.agentKeyMap}
                removable={draft.nodes.length > 1}
                onRename={(label) => edit((d) => renameStep(d, node.key, label, ctx))}
                onChangeType={(type) => edit((d) => changeStepType(d, node.key, type, ctx))}
                onPickAssignee={(agentId) => edit((d) => pickAssignee(d, node.key, agentId))}
                onToggleDecider={(id) => edit((d) => toggleDecider(d, node.key, id, ctx))}
                onRemove={() => edit((d) => removeStep(d, node.key))}
              />
            </Fragment>
          ))}

        {showSteps && (
          <div className="zt-wf-add">
            <button
              type="button"
              className="zt-wf-add__button"
              data-testid="native-workflow-add-ai"
              onClick={() => edit((d) => addStep(d, 'AI', ctx, Date.now()))}
            >
              {t('+ AI node', '+ AI 节点')}
            </button>
            <button
              type="button"
              className="zt-wf-add__button"
              data-testid="native-workflow-add-human"
              onClick={() => edit((d) => addStep(d, 'HUMAN_GATE', ctx, Date.now()))}
            >
              {t('+ Human node', '+ 真人节点')}
            </button>
          </div>
        )}

        {showSteps && invalid && (
          <p className="zt-wf-warning" role="alert" data-testid="native-workflow-save-warning">
            {invalidStepWarning(invalid, locale)}
          </p>
        )}
      </div>

      <footer className="zt-wf-footer">
        <button
          type="button"
          className="z-button z-button--ghost"
          onClick={() => useAppStore.getState().setOpenDrawer(null)}
        >
          {t('Cancel', '取消')}
        </button>
        <button
          type="button"
          className="z-button z-button--primary"
          data-testid="native-workflow-save"
          disabled={!showSteps || draft.nodes.length === 0 || !!invalid || saving}
          onClick={() => void save()}
        >
          {saving ? t('Saving...', '保存中...') : t('Save', '保存')}
        </button>
      </footer>
    </div>
  );
}
