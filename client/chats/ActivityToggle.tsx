import { localText, useAppStore } from '../core';
import { activityBadge, activityCountLabel } from './taskTrackingRules';
import './ActivityPanel.css';

/** The title bar's "≡": opens and closes the recent activity panel and counts what is new. */
export function ActivityToggle() {
  const locale = useAppStore((s) => s.locale);
  const open = useAppStore((s) => s.activityOpen);
  const unseen = useAppStore((s) => s.unseenActivityCount);
  const setActivityOpen = useAppStore((s) => s.setActivityOpen);
  const label = localText('Recent activity', '最近活动', locale);
  const badge = open ? null : activityBadge(unseen);
  return (
    <span className="zc-activity-toggle-wrap">
      <button
        type="button"
        className={`z-titlebar__button zc-activity-toggle${open ? ' is-open' : ''}`}
        aria-label={label}
        title={label}
        aria-expanded={open}
        data-testid="native-activity-toggle"
        onClick={() => setActivityOpen(!open)}
      >
        ≡
      </button>
      {/* Beside the button rather than in it, so the button's name stays "Recent activity". */}
      {badge && (
        <span
          className="zc-activity-badge"
          role="status"
          aria-label={activityCountLabel(unseen, locale)}
          data-testid="native-activity-badge"
        >
          {badge}
        </span>
      )}
    </span>
  );
}
