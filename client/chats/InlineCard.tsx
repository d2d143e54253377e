import { useQueryClient } from '@tanstack/react-query';
import type { ReactNode } from 'react';
import {
  cacheFamily,
  cacheKeys,
  localText,
  openExternal,
  useAppStore,
  type CacheFamily,
} from '../core';
import type { MessageCard } from '../core';
import { useToast } from '../ui';
import { chatsApi } from './api';
import { QualityBadge } from './QualityBadge';
import './InlineCard.css';

interface Props {
  card: MessageCard;
  /** In the conversation log cards take the bubble's width; elsewhere they stay narrow. */
  compact?: boolean;
}

function useCardActions() {
  const queryClient = useQueryClient();
  return (extra: readonly CacheFamily[] = []) => {
    const { backendUrl, currentSessionId } = useAppStore.getState();
    const keys: (readonly unknown[])[] = [
      cacheFamily('native-artifacts'),
      cacheFamily('native-memory-items'),
      ...extra.map(cacheFamily),
    ];
    if (currentSessionId) {
      keys.push(
        cacheKeys.chatDetail(backendUrl, currentSessionId),
        cacheKeys.chatTasks(backendUrl, currentSessionId),
      );
    }
    for (const queryKey of keys) void queryClient.invalidateQueries({ queryKey });
  };
}

/** Inline actions consume their press so it reaches neither the message nor its menu. */
function CardButton({ label, onPress }: { label: string; onPress(): void }) {
  const stop = (e: { stopPropagation(): void }) => e.stopPropagation();
  return (
    <button
      type="button"
      className="zc-card-action"
      onMouseDown={stop}
      onTouchStart={stop}
      onContextMenu={stop}
      onClick={(e) => {
        e.stopPropagation();
        onPress();
      }}
    >
      {label}
    </button>
  );
}

export function InlineCard({ card, compact = false }: Props) {
  const locale = useAppStore((s) => s.locale);
  const setTaskAuditId = useAppStore((s) => s.setTaskAuditId);
  const setOpenDrawer = useAppStore((s) => s.setOpenDrawer);
  const toast = useToast();
  const invalidate = useCardActions();
  const t = (en: string, zh: string) => localText(en, zh, locale);

  let tone: 'brand' | 'neutral' = 'neutral';
  let caption: string;
  let content: ReactNode;
  let actions: ReactNode = null;

  switch (card.type) {
    case 'TASK': {
      tone = 'brand';
      caption = t('Task', '任务');
      const line = [card.status, card.workPackageKind, card.taskId ? card.taskId.slice(0, 8) : '']
        .filter(Boolean)
        .join(' · ');
      content = (
        <>
          <strong className="zc-card-title">{card.title || t('Task synced', '任务已同步')}</strong>
          {line && <span className="zc-card-sub">{line}</span>}
        </>
      );
      if (card.taskId)
        actions = (
          <CardButton label={t('Audit', '审计')} onPress={() => setTaskAuditId(card.taskId)} />
        );
      break;
    }
    case 'APPROVAL': {
      caption = t('Approval', '人工确认');
      const status = card.status || 'PENDING';
      const pending = status === 'PENDING';
      content = (
        <>
          <strong className="zc-card-title">
            {card.summary || card.title || t('Approval required', '需要人工确认')}
          </strong>
          <span className="zc-card-sub">{`${card.risk || 'MEDIUM'} · ${status}`}</span>
        </>
      );
      const decide = (decision: 'approve' | 'reject') => {
        if (!card.approvalId || !pending) return;
        const { backendUrl } = useAppStore.getState();
        chatsApi.decideApproval(backendUrl, card.approvalId, decision).then(
          () => {
            invalidate(['approvals']);
            if (decision === 'approve') toast.success(t('Approved', '已同意'));
            else toast.success(t('Rejected', '已拒绝'));
          },
          // A failed decision leaves the card as it was; the next poll shows the truth.
          () => undefined,
        );
      };
      actions = pending ? (
        <>
          <CardButton label={t('Approve', '同意')} onPress={() => decide('approve')} />
          <CardButton label={t('Reject', '拒绝')} onPress={() => decide('reject')} />
        </>
      ) : (
        <span className="zc-card-resolved" data-testid="native-approval-resolved">
          {status === 'APPROVED' ? t('Approved', '已同意') : t('Rejected', '已拒绝')}
        </span>
      );
      break;
    }
    case 'OUTPUT': {
      caption = t('Output', '成果');
      content = (
        <>
          <span className="zc-card-title-row">
            <strong className="zc-card-title">{card.artifactTitle}</strong>
            {card.qualityStatus && (
              <QualityBadge status={card.qualityStatus} score={card.qualityScore} />
            )}
          </span>
          {card.analysisSummary && <span className="zc-card-clamp2">{card.analysisSummary}</span>}
          {card.qualityStatus && card.qualityReviewRequired && (
            <span className="zc-card-warn" data-testid="native-output-quality-review">
              {t('Human review required before delivery', '交付前需要人工复核')}
            </span>
          )}
        </>
      );
      actions = (
        <>
          {card.downloadUrl && (
            <CardButton
              label={t('Open', '打开')}
              onPress={() => void openExternal(card.downloadUrl).catch(() => undefined)}
            />
          )}
          <CardButton label={t('Artifacts', '成果')} onPress={() => setOpenDrawer('artifacts')} />
        </>
      );
      break;
    }
    case 'SOURCE': {
      caption = t('Source', '资料');
      content = (
        <>
          <strong className="zc-card-title">
            {card.sourceTitle || card.sourceId || t('Source', '资料')}
          </strong>
          {card.sourceUrl && <span className="zc-card-oneline">{card.sourceUrl}</span>}
        </>
      );
      const act = (action: 'summarize' | 'save') => {
        const { backendUrl, currentSessionId, currentProjectId } = useAppStore.getState();
        chatsApi
          .sourceAction(backendUrl, card.sourceId, action, {
            sessionId: currentSessionId ?? undefined,
            projectId: currentProjectId ?? undefined,
            title: card.sourceTitle,
            url: card.sourceUrl,
          })
          .then(
            () => {
              invalidate();
              toast.success(
                action === 'save'
                  ? t('Saved to memory', '已存入记忆')
                  : t('Source task queued', '资料任务已创建'),
              );
            },
            () => undefined,
          );
      };
      actions = (
        <>
          <CardButton label={t('Summarize', '总结')} onPress={() => act('summarize')} />
          <CardButton label={t('Save', '收藏')} onPress={() => act('save')} />
        </>
      );
      break;
    }
    case 'HANDOFF': {
      tone = 'brand';
      caption = t('Handoff', '接力');
      content = (
        <>
          <strong className="zc-card-title">{`${card.fromAgent || 'AI'} → ${card.toAgent || t('Next AI', '下一个 AI')}`}</strong>
          {card.reason && <span className="zc-card-clamp2">{card.reason}</span>}
        </>
      );
      break;
    }
    case 'PLAN': {
      caption = t('Plan', '计划');
      content = <span className="zc-card-plan">{card.proposalText ?? ''}</span>;
      break;
    }
    default:
      return null;
  }

  return (
    <div
      className={`zc-card zc-card-${tone}${compact ? ' zc-card-compact' : ''}`}
      data-testid="native-inline-card"
      data-type={card.type}
    >
      <span className="zc-card-caption">{caption}</span>
      <div className="zc-card-row">
        <div className="zc-card-content">{content}</div>
        {actions && <div className="zc-card-actions">{actions}</div>}
      </div>
    </div>
  );
}
