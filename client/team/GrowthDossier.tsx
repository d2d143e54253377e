import {
  bilingualText,
  localText,
  type DrawerKey,
  type Locale,
  type MemoryItem,
  type OutputArtifact,
  type WorkspaceTask,
} from '../core';
import { StatTile } from '../ui';
import { dateText, dateTimeText } from './dates';
import type { TrainingRecord } from './memberProfile';

interface Props {
  locale: Locale;
  training: TrainingRecord | null;
  priority: readonly MemoryItem[];
  packageCount: number;
  receipts: readonly WorkspaceTask[];
  outputs: readonly OutputArtifact[];
  onTrain(): void;
  onOpenDrawer(key: DrawerKey): void;
  onOpenTask(taskId: string): void;
}

const WAITING = new Set(['QUEUED', 'RUNNING', 'BLOCKED', 'PAUSED']);

/** What the AI learned, which memories come first for it, and how its work feeds back. */
export function GrowthDossier(props: Props) {
  const { locale, training, receipts } = props;
  const t = (en: string, zh: string) => localText(en, zh, locale);
  const count = (test: (status: string) => boolean) =>
    receipts.filter((r) => test(r.status)).length;
  const first = receipts[0];

  return (
    <section className="zm-card zm-dossier" data-testid="member-growth-dossier">
      <div className="zm-card__top">
        <div>
          <h3 className="zm-card__caption">{t('Growth dossier', '成长档案')}</h3>
          <p className="zm-muted">
            {t(
              'What this AI has learned, which memories it should prioritize, and how execution feeds growth.',
              '这个 AI 学到了什么、优先看哪些记忆，以及执行结果如何回灌。',
            )}
          </p>
        </div>
        <button
          type="button"
          className="zt-action"
          data-testid="member-growth-open-memory-map"
          onClick={() => props.onOpenDrawer('memory')}
        >
          {t('Memory map', '记忆地图')}
        </button>
      </div>

      <div className="zm-figures">
        <StatTile caption={t('Training', '训练')} value={training ? 1 : 0} />
        <StatTile caption={t('Priority', '优先记忆')} value={props.priority.length} />
        <StatTile caption={t('Skills', '技能')} value={props.packageCount} />
      </div>

      <div className="zm-box" data-testid="member-growth-training-record">
        {training ? (
          <>
            <p className="zm-box__title">
              {t('Latest training note', '最近训练笔记')}
              {training.updatedAt ? (
                <span className="zm-muted"> · {dateTimeText(training.updatedAt, locale)}</span>
              ) : null}
            </p>
            {training.summaryText ? (
              <p className="zm-prewrap">{bilingualText(training.summaryText, locale)}</p>
            ) : null}
            {training.confirmedFacts.length > 0 || training.openQuestions.length > 0 ? (
              <div className="zm-lists">
                <TrainingList
                  title={t('Already knows', '已经记住')}
                  items={training.confirmedFacts}
                  tone="brand"
                />
                <TrainingList
                  title={t('Needs clarity', '还需要确认')}
                  items={training.openQuestions}
                  tone="warn"
                />
              </div>
            ) : null}
          </>
        ) : (
          <>
            <p className="zm-box__title">{t('No dedicated training yet', '还没有专属训练')}</p>
            <p className="zm-muted">
              {t(
                'Train this AI from chat memory so private chat, group chat, and workflow tasks inherit the same habits.',
                '从聊天记忆里训练它，让私聊、群聊和流程任务都继承同一套习惯。',
              )}
            </p>
            <button
              type="button"
              className="zt-action zt-action--brand"
              data-testid="member-growth-train-more"
              onClick={props.onTrain}
            >
              {t('Train', '训练')}
            </button>
          </>
        )}
      </div>

      <div className="zm-block">
        <h4 className="zm-block__title">
          {t('Priority memories for this AI', '这个 AI 优先看的记忆')}
        </h4>
        {props.priority.length > 0 ? (
          <ul className="zm-list">
            {props.priority.slice(0, 4).map((item) => (
              <li key={item.id}>
                <button
                  type="button"
                  className="zm-item"
                  data-testid="member-growth-dossier-memory"
                  onClick={() => props.onOpenDrawer('memory')}
                >
                  <span className="zm-item__body">
                    <span className="zm-item__chips">
                      <span className="zt-chip">{item.type}</span>
                      {item.pinned ? (
                        <span className="zt-chip zt-chip--brand">{t('Pinned', '置顶')}</span>
                      ) : null}
                    </span>
                    <span className="zm-item__title">
                      {bilingualText(item.title || item.summary, locale)}
                    </span>
                    <span className="zm-item__text">
                      {bilingualText(item.summary || item.content, locale)}
                    </span>
                  </span>
                  <span aria-hidden="true">›</span>
                </button>
              </li>
            ))}
          </ul>
        ) : (
          <p className="zm-muted">
            {t(
              'No matched project memory yet. Add memory in the map or train this AI from a chat.',
              '还没有匹配的项目记忆。可以在记忆地图补充，或从聊天里训练这个 AI。',
            )}
          </p>
        )}
      </div>

      <div className="zm-box" data-testid="member-growth-execution-feedback">
        <div className="zm-card__top">
          <div>
            <p className="zm-box__title">{t('Execution feedback', '执行回灌')}</p>
            <p className="zm-muted">
              {t(
                'Tasks, skill receipts, and outputs become part of this AI’s growth loop.',
                '任务、技能回执和产物会回到这个 AI 的成长链路里。',
              )}
            </p>
          </div>
          <button
            type="button"
            className="zt-action"
            data-testid="member-growth-open-task-panel"
            onClick={() => props.onOpenDrawer('artifacts')}
          >
            {t('Outputs', '成果')}
          </button>
        </div>
        <div className="zm-figures">
          <StatTile
            caption={t('Done', '完成')}
            value={count((s) => s === 'SUCCESS')}
            tone="brand"
          />
          <StatTile caption={t('Waiting', '等待')} value={count((s) => WAITING.has(s))} />
          <StatTile caption={t('Failed', '失败')} value={count((s) => s === 'FAILED')} />
        </div>
        {receipts.length > 0 ? (
          <ul className="zm-list">
            {receipts.map((task) => (
              <li key={task.id}>
                <button
                  type="button"
                  className="zm-item"
                  data-testid="member-growth-execution-task"
                  data-task-id={task.id}
                  onClick={() => props.onOpenTask(task.id)}
                >
                  <span className="zm-item__body">
                    <span className="zm-item__title">{bilingualText(task.title, locale)}</span>
                    <span className="zm-muted">
                      {task.workPackageKind ? `${task.workPackageKind} · ` : ''}
                      {dateText(task.finishedAt || task.createdAt, locale)}
                    </span>
                  </span>
                  <span className="zt-chip">{task.status}</span>
                </button>
              </li>
            ))}
          </ul>
        ) : (
          <p className="zm-muted">
            {t(
              'No execution feedback yet. Assign work or let this AI produce an output.',
              '还没有执行回灌。交办任务，或让这个 AI 产出一次成果后，这里会自动沉淀。',
            )}
          </p>
        )}
      </div>

      {first ? (
        <div className="zm-box zm-box--row" data-testid="member-growth-training-candidate">
          <div>
            <p className="zm-box__title">{t('Training candidate', '养成建议')}</p>
            <p className="zm-muted">
              {t(
                `Use ${first.title} as a training note for future routing.`,
                `把「${first.title}」沉淀成后续派工依据。`,
              )}
            </p>
          </div>
          <button
            type="button"
            className="zt-action zt-action--brand"
            data-testid="member-growth-training-candidate-action"
            onClick={props.onTrain}
          >
            {t('Train', '沉淀')}
          </button>
        </div>
      ) : null}

      {props.outputs.length > 0 ? (
        <div className="zm-block">
          <h4 className="zm-block__title">{t('Recent outputs', '近期产物')}</h4>
          <ul className="zm-list">
            {props.outputs.map((output) => (
              <li key={output.id}>
                <button
                  type="button"
                  className="zm-item"
                  data-testid="member-growth-execution-artifact"
                  onClick={() => props.onOpenDrawer('artifacts')}
                >
                  <span aria-hidden="true">📄</span>
                  <span className="zm-item__title">{bilingualText(output.title, locale)}</span>
                </button>
              </li>
            ))}
          </ul>
        </div>
      ) : null}
    </section>
  );
}

function TrainingList(props: { title: string; items: readonly string[]; tone: 'brand' | 'warn' }) {
  if (props.items.length === 0) return null;
  return (
    <div className={`zm-tinted zm-tinted--${props.tone}`}>
      <p className="zm-tinted__title">{props.title}</p>
      <ul>
        {props.items.slice(0, 3).map((item, i) => (
          <li key={i}>· {item}</li>
        ))}
      </ul>
    </div>
  );
}
