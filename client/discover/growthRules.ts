// Which catalogue member a chat teammate stands for, and how much each member grew this week.
import type { Profession, ProfessionMember, SessionAgent, TeammateGrowth } from '../core';
import { ProfessionCatalogue } from '../core';

/** Catalogue member ids that more than one profession uses ("risk", "operator", ...). */
const SHARED_MEMBER_IDS: ReadonlySet<string> = (() => {
  const seen = new Set<string>();
  const shared = new Set<string>();
  for (const p of ProfessionCatalogue.list()) {
    for (const m of p.members) {
      if (seen.has(m.id)) shared.add(m.id);
      seen.add(m.id);
    }
  }
  return shared;
})();

/**
 * Whether a teammate made from `baseAgentId` in a project of `professionId` is this catalogue
 * member. Ids that several professions share also need the profession to match.
 */
export function isMemberOf(
  profession: Profession,
  member: ProfessionMember,
  baseAgentId: string | undefined,
  professionId: string | undefined,
): boolean {
  if (baseAgentId !== member.id) return false;
  return !SHARED_MEMBER_IDS.has(member.id) || professionId === profession.id;
}

/** "+k": what the member's teammates finished and were trained on this week. */
export function growthFigure(
  profession: Profession,
  member: ProfessionMember,
  growth: readonly TeammateGrowth[],
): number {
  return growth
    .filter((g) => isMemberOf(profession, member, g.baseAgentId, g.professionId))
    .reduce((sum, g) => sum + g.finishedTasks + g.trainingEvents, 0);
}

/**
 * The chat teammate that stands for a catalogue member: the one whose id is the member's id,
 * else the one made from the member. `professionOf` tells a teammate's profession, which
 * matters for ids that several professions share.
 */
export function teammateFor(
  profession: Profession,
  member: ProfessionMember,
  agents: readonly SessionAgent[],
  professionOf: (agentId: string) => string | undefined,
): SessionAgent | undefined {
  return (
    agents.find((a) => a.agentId === member.id) ??
    agents.find((a) => isMemberOf(profession, member, a.sourceAgentId, professionOf(a.agentId)))
  );
}
