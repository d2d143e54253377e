// Records shared by the team tests.
import type { MemberProfile } from './memberProfile';

/** Rex of the contract-review team, as the member page resolves him. */
export const rexProfile: MemberProfile = {
  id: 'risk',
  name: 'Rex',
  avatar: 'R',
  role: 'Risk',
  professionLabel: 'Contract Review',
};
