import {
  bilingualText,
  navigate,
  paths,
  ProfessionCatalogue,
  type Locale,
  type SessionAgent,
} from '../core';
import { Pulse } from '../ui';
import { normalizedName, pairText } from './teamRules';

interface Props {
  locale: Locale;
  agents: readonly SessionAgent[];
}

/** The built-in professions and their members, shown while the catalogue has nothing to offer. */
export function FallbackTeamList({ locale, agents }: Props) {
  const byName = new Map(agents.map((a) => [normalizedName(a.name), a]));
  return (
    <>
      {ProfessionCatalogue.list().map((profession) => (
        <section
          key={profession.id}
          className="zt-section"
          aria-labelledby={`zt-fallback-${profession.id}`}
        >
          <h2 className="zt-section__title" id={`zt-fallback-${profession.id}`}>
            <span aria-hidden="true">{profession.icon}</span> {pairText(profession.label, locale)}
          </h2>
          <ul className="zt-rows">
            {profession.members.map((member) => {
              const teammate = byName.get(normalizedName(member.name));
              return (
                <li key={member.id} className="zt-row">
                  <button
                    type="button"
                    className="zt-row__main zt-row__main--button"
                    onClick={() => navigate(paths.member(member.id))}
                  >
                    <span className="zt-avatar" aria-hidden="true">
                      {member.avatar}
                      {teammate && teammate.state !== 'idle' ? (
                        <Pulse className="zt-pulse" />
                      ) : null}
                    </span>
                    <span className="zt-row__text">
                      <span className="zt-row__head">
                        <span className="zt-row__name">{member.name}</span>
                        <span className="zt-row__role">{pairText(member.role, locale)}</span>
                      </span>
                      {teammate?.lastGrowth ? (
                        <span className="zt-row__summary">
                          ✦ {bilingualText(teammate.lastGrowth, locale)}
                        </span>
                      ) : null}
                      {teammate?.currentTaskTitle ? (
                        <span className="zt-row__task">
                          {bilingualText(teammate.currentTaskTitle, locale)}
                        </span>
                      ) : null}
                    </span>
                    <span className="zt-row__chevron" aria-hidden="true">
                      ›
                    </span>
                  </button>
                </li>
              );
            })}
          </ul>
        </section>
      ))}
    </>
  );
}
