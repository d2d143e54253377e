import { describe, expect, it } from 'vitest';
import { platformClasses } from './boot';
import { errorText } from './errorText';
import { createQueryCache } from './queryCache';
import { ApiRequestError, AuthRequiredError } from '../core';

describe('platform classes on the root element', () => {
  it.each([
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Chrome/120.0 Safari/537.36', []],
    [
      'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/16.0 Safari/605.1.15',
      [],
    ],
    [
      'Mozilla/5.0 (Linux; Android 13; wv) AppleWebKit/537.36 Version/4.0 Chrome/120.0 Mobile',
      ['zarnu-android-native'],
    ],
    [
      'Mozilla/5.0 (Linux; Android 4.4; wv) AppleWebKit/537.36 Version/4.0 Chrome/30.0 Mobile',
      ['zarnu-android-native', 'zarnu-legacy-android'],
    ],
    [
      'Mozilla/5.0 (Linux; U; Android 2.3) AppleWebKit/533.1 Mobile',
      ['zarnu-android-native', 'zarnu-legacy-android'],
    ],
    [
      'Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15 Mobile',
      ['zarnu-ios-native'],
    ],
    ['Mozilla/5.0 (iPad; CPU OS 16_0 like Mac OS X)', ['zarnu-ios-native']],
  ])('%s', (ua, classes) => {
    expect(platformClasses(ua)).toEqual(classes);
  });
});

describe('errors after a fixed text are written as kind and message', () => {
  it.each([
    [
      new ApiRequestError({ message: 'Not found', status: 404, payload: null }),
      'ApiRequestError: Not found',
    ],
    [new AuthRequiredError(), 'AuthRequiredError: AUTH_REQUIRED'],
    [new Error('PROJECT_REQUIRED_FOR_TEMPLATE'), 'Error: PROJECT_REQUIRED_FOR_TEMPLATE'],
    [new TypeError('Failed to fetch'), 'TypeError: Failed to fetch'],
    [{ name: 'ApiRequestError', message: 'boom' }, 'ApiRequestError: boom'],
    ['plain', 'Error: plain'],
  ])('%s', (error, text) => {
    expect(errorText(error)).toBe(text);
  });
});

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
