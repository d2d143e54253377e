import type { ReactNode } from 'react';
import { Pulse } from '../ui';

export interface TeamRowProps {
  testId: string;
  /** The row's carried values, written as data- attributes. */
  data: Record<string, string | undefined>;
  avatarText: string;
  active?: boolean;
  name: string;
  role: string;
  chips?: ReactNode;
  summary?: string;
  task?: string;
  /** Makes the avatar and text one button (group teammates open their profile). */
  profile?: { testId: string; title: string; onOpen(): void };
  children: ReactNode;
}

/** One row of the team page: avatar, name, role, chips, summary and task lines, actions. */
export function TeamRow(props: TeamRowProps) {
  const dataAttributes: Record<string, string> = {};
  for (const [key, value] of Object.entries(props.data)) {
    if (value) dataAttributes[`data-${key}`] = value;
  }
  const letter = Array.from(props.avatarText.trim())[0]?.toUpperCase() ?? 'A';
  const body = (
    <>
      <span className="zt-avatar" aria-hidden="true">
        {letter}
        {props.active ? <Pulse className="zt-pulse" /> : null}
      </span>
      <span className="zt-row__text">
        <span className="zt-row__head">
          <span className="zt-row__name">{props.name}</span>
          <span className="zt-row__role">{props.role}</span>
          {props.chips}
        </span>
        {props.summary ? <span className="zt-row__summary">{props.summary}</span> : null}
        {props.task ? <span className="zt-row__task">{props.task}</span> : null}
      </span>
    </>
  );
  return (
    <li className="zt-row" data-testid={props.testId} {...dataAttributes}>
      {props.profile ? (
        <button
          type="button"
          className="zt-row__main zt-row__main--button"
          data-testid={props.profile.testId}
          title={props.profile.title}
          onClick={props.profile.onOpen}
        >
          {body}
        </button>
      ) : (
        <div className="zt-row__main">{body}</div>
      )}
      <div className="zt-row__actions">{props.children}</div>
    </li>
  );
}

export function Chip({ children, tone }: { children: ReactNode; tone?: 'brand' | 'warn' }) {
  return <span className={tone ? `zt-chip zt-chip--${tone}` : 'zt-chip'}>{children}</span>;
}
