// The one seam between the company goals drawer and the workspace operations, so it can be
// exercised with a fake in tests.
import { companyGoals, saveCompanyGoals } from '../core';

export const goalsApi = { companyGoals, saveCompanyGoals };
