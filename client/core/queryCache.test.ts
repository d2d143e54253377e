import { describe, expect, it } from 'vitest';
import { createQueryCache } from './queryCache';

describe('query cache defaults', () => {
  it('are stale after 30 s, retry once, and never refetch on focus or in the background', () => {
    const queries = createQueryCache().getDefaultOptions().queries;
    expect(queries).toMatchObject({
      staleTime: 30_000,
      retry: 1,
      refetchOnWindowFocus: false,
      refetchIntervalInBackground: false,
    });
  });
});
