import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import {
  agentBoard,
  cacheFamily,
  cacheKeys,
  listArtifacts,
  listMemoryItems,
  localText,
  navigate,
  paths,
  sessionSettings,
  updateSession,
  useAppStore,
  workspaceHome,
  type DrawerKey,
  type SessionPatch,
} from '../core';
import { InfoDialog, Pulse, useToast } from '../ui';
import { InfoRow } from './InfoRow';
import { RenameDialog } from './RenameDialog';
import {
  createdOnDate,
  currentProfession,
  cycleLabel,
  governanceCycle,
  memberAtWork,
  nextInCycle,
  pinLabel,
  reportPolicyCycle,
} from './sessionInfoRules';
import './SessionInfoPage.css';

type Confirming = 'archive' | 'leave' | null;

/** The chat information page: the chat's team, figures and settings. */
/** The page as the route draws it: a fresh page, with no state carried over, for each chat. */
export function SessionInfoRoute({ sessionId }: { sessionId: string }) {
  return <SessionInfoPage key={sessionId} sessionId={sessionId} />;
}

export function SessionInfoPage({ sessionId }: { sessionId: string }) {
  const locale = useAppStore((s) => s.locale);
  const backendUrl = useAppStore((s) => s.backendUrl);
  const currentProjectId = useAppStore((s) => s.currentProjectId);
  const queryClient = useQueryClient();
  const toast = useToast();
  const [renaming, setRenaming] = useState(false);
  const [confirming, setConfirming] = useState<Confirming>(null);
  const t = (en: string, zh: string) => localText(en, zh, locale);

  const settings = useQuery({
    queryKey: cacheKeys.chatSettings(sessionId),
    queryFn: () => sessionSettings(backendUrl, sessionId),
  });
  const agents = useQuery({
    queryKey: cacheKeys.chatAgentsBare(sessionId),
    queryFn: () => agentBoard(backendUrl, sessionId),
  });
  const home = useQuery({
    queryKey: cacheKeys.workspaceHomeBare(),
    queryFn: () => workspaceHome(backendUrl),
  });
  // The figures share the drawers' keys (so their invalidations reach them) with a last part of
  // their own, since they read with other limits.
  const memory = useQuery({
    queryKey: cacheKeys.projectMemoryCount(backendUrl, currentProjectId),
    queryFn: () => listMemoryItems(backendUrl, currentProjectId, { limit: 1 }),
    enabled: !!currentProjectId,
  });
  const outputs = useQuery({
    queryKey: cacheKeys.outputsCount(backendUrl, sessionId, currentProjectId),
    queryFn: () =>
      listArtifacts(backendUrl, { sessionId, projectId: currentProjectId, limit: 100 }),
  });

  const chat = settings.data;
  const profession = currentProfession(home.data?.projects, currentProjectId);
  const busyAgents = agents.data ?? [];

  /** Drawers of this chat show over the chats page, with this chat current. */
  const openOverChat = (drawer: DrawerKey) => {
    const store = useAppStore.getState();
    store.setCurrent({
      projectId: chat?.projectId || store.currentProjectId,
      sessionId,
      memberId: null,
    });
    store.setOpenDrawer(drawer);
    navigate(paths.chats());
  };

  const write = async (patch: SessionPatch, done: string) => {
    try {
      await updateSession(backendUrl, sessionId, patch);
      for (const key of [
        cacheFamily('workspace-home'),
        // The conversation keeps the chat's own record between polls; it reads it again.
        cacheKeys.chatDetail(backendUrl, sessionId),
        cacheKeys.chatSettings(sessionId),
        cacheKeys.chatAgentsBare(sessionId),
        cacheFamily('notifications'),
      ]) {
        void queryClient.invalidateQueries({ queryKey: key });
      }
      toast.success(done);
      if (patch.status === 'ARCHIVED' || patch.status === 'DELETED') {
        // The chat leaves the list: with the list read again and no chat current, the list
        // picks the chat to show instead of this one.
        await queryClient.refetchQueries({ queryKey: cacheFamily('workspace-home'), type: 'all' });
        const store = useAppStore.getState();
        if (store.currentSessionId === sessionId) {
          store.setCurrent({ sessionId: null, memberId: null });
        }
        navigate(paths.chats());
      }
    } catch {
      toast.error(t('Could not update group', '群设置更新失败'));
    }
  };

  const reportPolicy = chat?.reportPolicy ?? reportPolicyCycle[0].value;
  const governance = chat?.governanceLevel ?? governanceCycle[0].value;
  const pinned = chat?.pinned ?? false;
  const memoryCount = memory.data?.summary?.total ?? 0;
  const outputCount = outputs.data?.length ?? 0;

  const goBack = () => {
    if (window.history.length > 1) window.history.back();
    else navigate(paths.chats());
  };

  return (
    <div className="zt-info">
      <header className="zt-info__bar">
        <button type="button" className="zt-info__back" aria-label="Back" onClick={goBack}>
          ‹
        </button>
        <h1 className="zt-info__heading">{t('Group info', '群信息')}</h1>
      </header>

      <div className="zt-info__body">
        <section className="zt-info__hero">
          <span className="zt-info__hero-icon" aria-hidden="true">
            {profession?.icon ?? '💬'}
          </span>
          <h2 className="zt-info__name" data-testid="group-info-title">
            {chat?.name ?? 'Group'}
          </h2>
          <p className="zt-info__kind">
            {chat?.type === 'GROUP'
              ? t(`${chat.memberCount} AI members`, `${chat.memberCount} 位 AI 成员`)
              : t('Direct message', '单聊')}
          </p>
        </section>

        <section className="zt-info__card" aria-labelledby="zt-info-members">
          <h3 className="zt-info__caption" id="zt-info-members">
            {t('Members', '成员')}
          </h3>
          <div className="zt-info__members">
            {profession?.members.map((member) => (
              <button
                key={member.id}
                type="button"
                className="zt-info__member"
                title={member.name}
                onClick={() => navigate(paths.member(member.id))}
              >
                <span className="zt-info__avatar" aria-hidden="true">
                  {member.avatar}
                  {memberAtWork(member.id, busyAgents) && <Pulse className="zt-info__busy" />}
                </span>
                <span className="zt-info__member-name">{member.name}</span>
              </button>
            ))}
            <button
              type="button"
              className="zt-info__member"
              data-testid="group-info-add-ai"
              aria-label="View all members"
              onClick={() => openOverChat('members')}
            >
              <span className="zt-info__avatar zt-info__avatar--add" aria-hidden="true">
                +
              </span>
              <span className="zt-info__member-name">{t('Add', '添加')}</span>
            </button>
          </div>
        </section>

        <section className="zt-info__card">
          <InfoRow
            icon="🧠"
            label={t('What AI remembers', 'AI 记住的事')}
            value={t(`${memoryCount} items`, `${memoryCount} 条`)}
            testId="group-info-memory"
            onPress={() => openOverChat('memory')}
          />
          <InfoRow
            icon="📂"
            label={t('Files & outputs', '文件 / 成果')}
            value={t(`${outputCount} outputs`, `${outputCount} 个`)}
            testId="group-info-artifacts"
            onPress={() => openOverChat('artifacts')}
          />
          <InfoRow
            icon="🔀"
            label={t('How AI works together', 'AI 怎么干这件事')}
            value={t('Workflow', '流程')}
            testId="group-info-workflow"
            onPress={() => openOverChat('workflow')}
          />
        </section>

        <section className="zt-info__card">
          <InfoRow
            icon="📢"
            label={t('When AI tells you', 'AI 什么时候告诉你')}
            value={cycleLabel(reportPolicyCycle, reportPolicy, locale)}
            testId="group-info-report-policy"
            onPress={() =>
              void write(
                { reportPolicy: nextInCycle(reportPolicyCycle, reportPolicy) },
                t('Report style updated', '回报方式已更新'),
              )
            }
          />
          <InfoRow
            icon="🛡"
            label={t('When AI asks first', 'AI 什么时候问你')}
            value={cycleLabel(governanceCycle, governance, locale)}
            testId="group-info-governance-level"
            onPress={() =>
              void write(
                { governanceLevel: nextInCycle(governanceCycle, governance) },
                t('Approval style updated', '确认方式已更新'),
              )
            }
          />
          <InfoRow
            icon="🔔"
            label={t('Notifications', '通知')}
            value={t('All', '全部')}
            testId="group-info-notifications"
            onPress={() => openOverChat('notifications')}
          />
        </section>

        <section className="zt-info__card">
          <InfoRow
            icon="✎"
            label={t('Rename group', '改群名')}
            testId="group-info-rename"
            onPress={() => setRenaming(true)}
          />
          <InfoRow
            icon="📌"
            label={t('Pin chat', '置顶聊天')}
            value={pinLabel(pinned, locale)}
            testId="group-info-pin"
            onPress={() =>
              void write(
                { pinned: !pinned },
                pinned ? t('Chat unpinned', '已取消置顶') : t('Chat pinned', '已置顶聊天'),
              )
            }
          />
        </section>

        <section className="zt-info__card">
          <InfoRow
            icon="🗄"
            label={t('Archive group', '归档群聊')}
            testId="group-info-archive"
            danger
            onPress={() => setConfirming('archive')}
          />
          <InfoRow
            icon="↗"
            label={t('Leave', '退出群聊')}
            testId="group-info-leave"
            danger
            onPress={() => setConfirming('leave')}
          />
        </section>

        <p className="zt-info__footer">
          {t('Created on ', '创建于 ')}
          {createdOnDate(chat?.createdAt)}
        </p>
      </div>

      {renaming && (
        <RenameDialog
          current={chat?.name ?? ''}
          onClose={() => setRenaming(false)}
          onRename={(title) => write({ title }, t('Group renamed', '群名已更新'))}
        />
      )}
      {confirming && (
        <InfoDialog
          title={
            confirming === 'archive'
              ? t('Archive this group?', '归档这个群聊？')
              : t('Leave this group?', '退出这个群聊？')
          }
          text={
            confirming === 'archive'
              ? t(
                  'It will leave your main list, but history and outputs stay intact.',
                  '它会从主列表退场，但历史和成果仍会保留。',
                )
              : t(
                  'This removes the group from your chat list. Existing history is kept for audit.',
                  '它会从你的聊天列表移除，已有历史会继续保留用于追溯。',
                )
          }
          onClose={() => setConfirming(null)}
        >
          <div className="zt-dialog__buttons">
            <button
              type="button"
              className="z-button z-button--ghost"
              data-testid="group-info-action-cancel"
              onClick={() => setConfirming(null)}
            >
              {t('Cancel', '取消')}
            </button>
            <button
              type="button"
              className="z-button z-button--danger"
              data-testid="group-info-action-confirm"
              onClick={() => {
                const action = confirming;
                setConfirming(null);
                if (action === 'archive')
                  void write({ status: 'ARCHIVED' }, t('Group archived', '群聊已归档'));
                else void write({ status: 'DELETED' }, t('Left group', '已退出群聊'));
              }}
            >
              {confirming === 'archive' ? t('Archive', '归档') : t('Leave', '退出')}
            </button>
          </div>
        </InfoDialog>
      )}
    </div>
  );
}
