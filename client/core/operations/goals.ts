// Company goals, kept as one pinned memory item of the project.
import {
  COMPANY_PROFILE_TAG,
  COMPANY_PROFILE_TITLE,
  companyProfileForSaving,
  companyProfileFromText,
  defaultCompanyProfile,
} from '../companyProfile';
import type { CompanyProfile } from '../records';
import { apiRequest, pathSegment } from '../transport';
import { isObject, textOf, textOr } from '../values';
import { itemsOf, orNull, projectListRequest } from './shared';

async function findStoredProfileItem(
  address: string,
  projectId: string,
): Promise<Record<string, unknown> | null> {
  const query = new URLSearchParams({ q: COMPANY_PROFILE_TITLE, limit: '20' });
  const answer = await orNull(
    apiRequest(address, `/workspace/projects/${pathSegment(projectId)}/memory-items?${query}`),
  );
  const found = itemsOf(answer).find(
    (item) =>
      isObject(item) &&
      (item.title === COMPANY_PROFILE_TITLE ||
        (Array.isArray(item.tags) && item.tags.includes(COMPANY_PROFILE_TAG))),
  );
  return isObject(found) ? found : null;
}

export async function companyGoals(
  address: string,
  projectId?: string | null,
): Promise<CompanyProfile> {
  const projects = await projectListRequest(address);
  const project =
    projects.find((p) => isObject(p) && projectId && textOf(p.id) === projectId) ?? projects[0];
  if (isObject(project)) {
    const item = await findStoredProfileItem(address, textOf(project.id));
    if (item) {
      const stored = textOr('', item.content, item.summaryText);
      const profile = companyProfileFromText(stored);
      if (profile) return profile;
    }
    return defaultCompanyProfile(project);
  }
  return defaultCompanyProfile();
}

export type CompanyProfileToSave = CompanyProfile & { projectId?: string | null };

/** JSON of the profile with its members in a fixed order, for a stable stored text. */
function profileJson(profile: CompanyProfile): string {
  const ordered = {
    vision: profile.vision,
    mission: profile.mission,
    values: profile.values,
    priorities: profile.priorities.map((p) => ({
      id: p.id,
      title: p.title,
      status: p.status,
      owner: p.owner,
    })),
    goals: profile.goals.map((g) => ({ id: g.id, title: g.title, metric: g.metric, due: g.due })),
  };
  return JSON.stringify(ordered, null, 2);
}

export async function saveCompanyGoals(
  address: string,
  profile: CompanyProfileToSave,
): Promise<CompanyProfile> {
  const projects = await projectListRequest(address);
  const projectId =
    profile.projectId || (isObject(projects[0]) ? textOf(projects[0].id) : '') || '';
  if (projectId === '') throw new Error('PROJECT_REQUIRED_FOR_COMPANY_PROFILE');
  const cleaned = companyProfileForSaving(profile);
  const json = profileJson(cleaned);
  const item = await findStoredProfileItem(address, projectId);
  const body = {
    title: COMPANY_PROFILE_TITLE,
    content: json,
    summaryText: json,
    memoryType: 'DECISION',
    visibility: 'PROJECT',
    tags: ['zarnu', COMPANY_PROFILE_TAG],
    pinned: true,
    importanceScore: 5,
  };
  if (item) {
    await apiRequest(address, `/workspace/memory-items/${pathSegment(textOf(item.id))}`, {
      method: 'PATCH',
      json: body,
    });
  } else {
    await apiRequest(address, `/workspace/projects/${pathSegment(projectId)}/memory-items`, {
      method: 'POST',
      json: body,
    });
  }
  return cleaned;
}
