import { useEffect } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import {
  bilingualText,
  cacheKeys,
  localText,
  navigate,
  readSessionTasks,
  useAppStore,
} from '../core';
import { EntranceRow, Pulse, useStartAfter } from '../ui';
import { discoverApi } from './api';
import {
  activeTeammates,
  approvalsEntrance,
  followEntrance,
  LIVE_STATUS_LIMIT,
  movingTasks,
  pendingApprovals,
  RECENT_REPORTS_LIMIT,
  reportEntrance,
  tasksEntrance,
  type Entrance,
} from './discoverRules';
import '../ui/styles/WorkspaceScreens.css';

/** The page reads nothing until this long after it opens. */
const FIRST_READ_DELAY_MS = 900;
const TASK_POLL_MS = 5_000;

export function DiscoverPage() {
  const url = useAppStore((s) => s.backendUrl);
  const projectId = useAppStore((s) => s.currentProjectId);
  const sessionId = useAppStore((s) => s.currentSessionId);
  const locale = useAppStore((s) => s.locale);
  const setOpenDrawer = useAppStore((s) => s.setOpenDrawer);
  const setTaskAuditId = useAppStore((s) => s.setTaskAuditId);
  const setTasks = useAppStore((s) => s.setTasks);
  const t = (en: string, zh: string) => localText(en, zh, locale);
  const started = useStartAfter(FIRST_READ_DELAY_MS);
  const cache = useQueryClient();

  const agents = useQuery({
    queryKey: cacheKeys.chatAgents(url, sessionId),
    queryFn: () => discoverApi.agentBoard(url, sessionId ?? ''),
    enabled: started && !!sessionId,
  });
  const reports = useQuery({
    queryKey: cacheKeys.reports(url, sessionId),
    queryFn: () => discoverApi.reports(url),
    enabled: started,
  });
  const overview = useQuery({
    queryKey: cacheKeys.neuralOverview(url),
    queryFn: () => discoverApi.neuralOverview(url),
    enabled: started,
  });
  const tasks = useQuery({
    queryKey: cacheKeys.chatTasks(url, sessionId),
    queryFn: () => readSessionTasks(cache, discoverApi, url, sessionId),
    enabled: started && !!sessionId,
    refetchInterval: TASK_POLL_MS,
  });
  const approvals = useQuery({
    queryKey: cacheKeys.approvalsOfChat(url, sessionId),
    queryFn: () => discoverApi.listApprovals(url),
    enabled: started,
  });
  const artifacts = useQuery({
    queryKey: cacheKeys.recentOutputs(url, projectId, sessionId),
    queryFn: () => discoverApi.listArtifacts(url, { sessionId, projectId, limit: 30 }),
    enabled: started && !!(sessionId || projectId),
  });
  const memory = useQuery({
    queryKey: cacheKeys.recentMemory(url, projectId),
    queryFn: () => discoverApi.listMemoryItems(url, projectId, { limit: 30 }),
    enabled: started && !!projectId,
  });

  // Other views (the chat header) follow the same task list.
  useEffect(() => {
    if (tasks.data) setTasks(tasks.data);
  }, [tasks.data, setTasks]);

  const go = (entrance: Entrance) =>
    followEntrance(entrance, { setTaskAuditId, setOpenDrawer, navigate });

  const chatAgents = sessionId ? (agents.data ?? []) : [];
  const active = activeTeammates(chatAgents);
  const taskList = sessionId ? (tasks.data ?? []) : [];
  const moving = movingTasks(taskList);
  const approvalList = approvals.data ?? [];
  const pending = pendingApprovals(approvalList).length;
  const reportList = reports.data ?? [];
  const firstReport = reportList[0];
  const pulse = overview.data;
  const memoryCount = projectId ? (memory.data?.items.length ?? 0) : 0;
  const outputCount = sessionId || projectId ? (artifacts.data?.length ?? 0) : 0;

  return (
    <div className="zw-screen" data-testid="native-discover-tab-root">
      <header className="zw-screen__header">
        <h1 className="zw-screen__title">{t('Discover', '发现')}</h1>
      </header>
      <div className="zw-screen__body">
        {active.length > 0 ? (
          <section className="zw-card" data-testid="discover-live-status">
            <div className="zw-card__caption">
              <span>{t('Live status', '正在干活')}</span>
              <span className="zw-card__aside">
                {t(`${active.length} active`, `${active.length} 位在线`)}
              </span>
            </div>
            <ul className="zw-live">
              {active.slice(0, LIVE_STATUS_LIMIT).map((a) => (
                <li key={a.agentId} className="zw-live__row" data-testid="discover-live-teammate">
                  <span className="zw-avatar" aria-hidden="true">
                    {a.avatar}
                  </span>
                  <span className="zw-live__text">
                    <span className="zw-live__name">{bilingualText(a.name, locale)}</span>
                    <span className="zw-live__task">
                      {bilingualText(a.currentTaskTitle ?? '', locale)}
                    </span>
                  </span>
                  <Pulse className="zw-live-dot" />
                </li>
              ))}
            </ul>
          </section>
        ) : null}

        <section className="zw-card">
          <EntranceRow
            testId="discover-open-memory"
            icon="🧠"
            tint="amber"
            label={t('Memory', '记忆')}
            sub={
              memoryCount > 0
                ? t(`${memoryCount} remembered items`, `${memoryCount} 条已沉淀`)
                : t('What your AI team remembers about you', 'AI 小队记住了什么')
            }
            onClick={() => setOpenDrawer('memory')}
          />
        </section>
        <section className="zw-card">
          <EntranceRow
            testId="discover-open-artifacts"
            icon="📂"
            tint="purple"
            label={t('Outputs', '成果')}
            sub={
              outputCount > 0
                ? t(`${outputCount} recent outputs`, `${outputCount} 个近期成果`)
                : t('Documents, plans, and deliverables', '生成的文档/计划/成果')
            }
            onClick={() => setOpenDrawer('artifacts')}
          />
        </section>
        <section className="zw-card">
          <EntranceRow
            testId="discover-open-approvals"
            icon="⏸"
            tint="warning"
            label={t('Needs your nod', '待确认')}
            sub={
              pending > 0
                ? t(`${pending} waiting for you`, `${pending} 件等你确认`)
                : t('Things AI is asking you to confirm', 'AI 在等你拍板的事')
            }
            badge={pending}
            onClick={() => go(approvalsEntrance(approvalList))}
          />
        </section>
        <section className="zw-card">
          <EntranceRow
            testId="discover-open-recap"
            icon="📰"
            tint="info"
            label={t("Today's recap", '今日简报')}
            sub={
              firstReport?.summary
                ? bilingualText(firstReport.summary, locale)
                : t('What your AI team did today', 'AI 团队今天做了什么')
            }
            onClick={() => go(reportEntrance(firstReport))}
          />
        </section>
        <section className="zw-card">
          <EntranceRow
            testId="discover-open-growth"
            icon="✦"
            tint="brand"
            label={t('How your AI team is growing', 'AI 团队在变好')}
            sub={
              pulse
                ? t(`${pulse.signalsToday} signals today`, `今日 ${pulse.signalsToday} 条动态`)
                : t('What each AI learned about you this week', '本周每个 AI 多懂你的事')
            }
            onClick={() => setOpenDrawer('neural')}
          />
        </section>
        <section className="zw-card">
          <EntranceRow
            testId="discover-open-activity"
            icon="◈"
            tint="brand"
            label={t('Team activity', '团队动态')}
            sub={
              pulse?.bossPulse
                ? bilingualText(pulse.bossPulse, locale)
                : t('What your AI team is sensing today', 'AI 团队今天看到了什么')
            }
            badge={pulse?.unreadSignals ?? 0}
            onClick={() => setOpenDrawer('neural')}
          />
        </section>
        <section className="zw-card">
          <EntranceRow
            testId="discover-open-tasks"
            icon="✓"
            tint="slate"
            label={t('Tasks in motion', '正在推进的任务')}
            sub={
              moving.length > 0
                ? t(`${moving.length} moving now`, `${moving.length} 个正在推进`)
                : t('Open the task stream in chat', '回到聊天查看任务流')
            }
            onClick={() => go(tasksEntrance(taskList))}
          />
        </section>

        {reportList.length > 0 ? (
          <section className="zw-card" data-testid="discover-recent">
            <div className="zw-card__caption">
              <span aria-hidden="true">📰</span>
              <span>{t('Recent', '最新汇报')}</span>
            </div>
            <ul className="zw-reports">
              {reportList.slice(0, RECENT_REPORTS_LIMIT).map((report) => (
                <li key={report.id}>
                  <button
                    type="button"
                    className="zw-report"
                    onClick={() => go(reportEntrance(report))}
                    data-testid="discover-recent-report"
                  >
                    <span className="zw-report__title">{bilingualText(report.title, locale)}</span>
                    <span className="zw-two-lines">{bilingualText(report.summary, locale)}</span>
                  </button>
                </li>
              ))}
            </ul>
          </section>
        ) : null}
      </div>
    </div>
  );
}
