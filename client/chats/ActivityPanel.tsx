import { localText, openExternal, useAppStore, type ActivityOutput, type Locale } from '../core';
import { Pulse } from '../ui';
import { senderInitial } from './conversationRules';
import { activityTime, MAX_PANEL_OUTPUTS, MAX_PANEL_REPLIES } from './taskTrackingRules';
import { useActivityFeed } from './useActivityFeed';
import './ActivityPanel.css';
import './smallParts.css';

function open(address: string) {
  void openExternal(address).catch(() => undefined);
}

function OutputButton({ output, locale }: { output: ActivityOutput; locale: Locale }) {
  const label = output.downloadUrl
    ? localText(`Open output ${output.title}`, `打开成果 ${output.title}`, locale)
    : localText(
        `Output ${output.title} has no download link`,
        `成果 ${output.title} 暂无下载链接`,
        locale,
      );
  return (
    <button
      type="button"
      className="zc-activity-output"
      aria-label={label}
      title={output.title}
      disabled={!output.downloadUrl}
      onClick={() => output.downloadUrl && open(output.downloadUrl)}
    >
      <span aria-hidden="true">📄</span>
      <span className="zc-activity-output-text">
        <strong>{output.title}</strong>
        <span>{`${output.type || 'document'} · ${activityTime(output.receivedAt, locale)}`}</span>
      </span>
      {output.downloadUrl && <span aria-hidden="true">↓</span>}
    </button>
  );
}

function Panel() {
  const locale = useAppStore((s) => s.locale);
  const backendUrl = useAppStore((s) => s.backendUrl);
  const replies = useAppStore((s) => s.replies);
  const outputs = useAppStore((s) => s.outputs);
  const setActivityOpen = useAppStore((s) => s.setActivityOpen);
  const t = (en: string, zh: string) => localText(en, zh, locale);
  const hide = t('Hide recent activity', '隐藏最近活动');
  const empty = replies.length === 0 && outputs.length === 0;
  return (
    <section
      className="zc-activity"
      aria-label={t('Recent activity', '最近活动')}
      data-testid="native-activity-panel"
    >
      <header className="zc-activity-header">
        <h2>{`${t('Activity', '最近活动')} · ${replies.length + outputs.length}`}</h2>
        <button
          type="button"
          className="zc-activity-close"
          aria-label={hide}
          title={hide}
          onClick={() => setActivityOpen(false)}
        >
          ×
        </button>
      </header>
      {empty ? (
        <p className="zc-activity-empty">
          {t(
            'No AI replies yet. Drop something and replies will appear here.',
            '还没有 AI 回复。扔点东西进来,AI 答复会显示在这里。',
          )}
        </p>
      ) : (
        <>
          {outputs.length > 0 && (
            <div className="zc-activity-group">
              <h3 className="zc-caps">{t('Outputs', '成果')}</h3>
              {outputs.slice(0, MAX_PANEL_OUTPUTS).map((output) => (
                <OutputButton key={output.id} output={output} locale={locale} />
              ))}
            </div>
          )}
          {replies.length > 0 && (
            <div className="zc-activity-group">
              <h3 className="zc-caps">{t('Replies', 'AI 回复')}</h3>
              {replies.slice(0, MAX_PANEL_REPLIES).map((reply) => {
                const name = reply.agentName || 'AI';
                const time = activityTime(reply.receivedAt, locale);
                return (
                  <article
                    key={reply.id}
                    className="zc-activity-reply"
                    aria-label={`${name} · ${time}`}
                    data-testid="native-activity-reply"
                  >
                    <span className="zc-round-mark" aria-hidden="true">
                      {senderInitial(name)}
                    </span>
                    <div className="zc-activity-reply-body">
                      <div className="zc-activity-reply-meta">
                        <strong>{name}</strong>
                        <span>{time}</span>
                        {reply.streaming && (
                          <Pulse className="zc-activity-typing">{t('typing', '打字中')}</Pulse>
                        )}
                      </div>
                      <p>{reply.text}</p>
                    </div>
                  </article>
                );
              })}
            </div>
          )}
        </>
      )}
      <button
        type="button"
        className="zc-activity-web"
        aria-label={t('Open full conversation in web', '在 Web 中打开完整对话')}
        onClick={() => open(`${backendUrl}/workspace`)}
      >
        {t('Open full conversation in web →', '在 web 中打开完整对话 →')}
      </button>
    </section>
  );
}

/** The recent activity panel under the in-flight bar; it keeps collecting while closed. */
export function ActivityPanel() {
  useActivityFeed();
  const isOpen = useAppStore((s) => s.activityOpen);
  return isOpen ? <Panel /> : null;
}
