import { useId } from 'react';
import { localText, useAppStore } from '../core';
import { activityBadge, activityCountLabel } from './taskTrackingRules';
import './ActivityPanel.css';

/** The title bar's "≡": opens and closes the recent activity panel and counts what is new. */
export function ActivityToggle() {
  const locale = useAppStore((s) => s.locale);
  const open = useAppStore((s) => s.activityOpen);
  const unseen = useAppStore((s) => s.unseenActivityCount);
  const setActivityOpen = useAppStore((s) => s.setActivityOpen);
  const badgeId = useId();
  const label = localText('Recent activity', '最近活动', locale);
  const badge = open ? null : activityBadge(unseen);
  return (
    <button
      type="button"
      className={
        open
          ? 'z-titlebar__button zc-activity-toggle is-open'
          : 'z-titlebar__button zc-activity-toggle'
      }
      aria-label={label}
      title={label}
      aria-expanded={open}
      aria-describedby={badge ? badgeId : undefined}
      data-testid="native-activity-toggle"
      onClick={() => setActivityOpen(!open)}
    >
      <span aria-hidden="true">≡</span>
      {badge && (
        <span
          id={badgeId}
          className="zc-activity-badge"
          role="status"
          aria-label={activityCountLabel(unseen, locale)}
          data-testid="native-activity-badge"
        >
          {badge}
        </span>
      )}
    </button>
  );
}
