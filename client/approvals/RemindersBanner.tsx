import { useQuery, useQueryClient } from '@tanstack/react-query';
import { cacheKeys, localText, navigate, remindersFrom, useAppStore } from '../core';
import { readSharedApprovals } from './queries';
import { chooseReminder, reminderDestination } from './reminderRules';
import '../ui/styles/tones.css';
import './RemindersBanner.css';

const REFRESH_MS = 30_000;

// One line on every screen while something waits on the user; it takes no room otherwise.
export function RemindersBanner() {
  const url = useAppStore((s) => s.backendUrl);
  const locale = useAppStore((s) => s.locale);
  const cache = useQueryClient();
  const { data } = useQuery({
    queryKey: cacheKeys.reminders(),
    // A failed read shows no reminder.
    queryFn: () => readSharedApprovals(cache, url).then(remindersFrom, () => []),
    refetchInterval: REFRESH_MS,
  });
  const choice = chooseReminder(data ?? []);
  if (!choice) return null;
  const { reminder, kind, more } = choice;
  const view = localText('View', '看看', locale);
  return (
    <button
      type="button"
      className={`zw-banner zw-tone--${kind.tone}`}
      onClick={() => navigate(reminderDestination(reminder))}
      data-testid="native-reminders-banner"
      data-kind={reminder.kind}
    >
      <span className="zw-banner__icon" aria-hidden="true">
        {kind.icon}
      </span>
      {/* The strip's name is "{message} · {view}": the separator is there for screen readers. */}
      <span className="zw-banner__message">{reminder.message}</span>
      <span className="sr-only"> · </span>
      {more > 0 ? (
        <span className="zw-banner__more" aria-hidden="true" data-testid="native-reminders-more">
          {localText(`+${more} more`, `+${more}`, locale)}
        </span>
      ) : null}
      <span className="zw-banner__view">
        {view} <span aria-hidden="true">→</span>
      </span>
    </button>
  );
}
