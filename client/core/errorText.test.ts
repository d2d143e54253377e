import { describe, expect, it } from 'vitest';
import { errorText } from './errorText';
import { ApiRequestError, AuthRequiredError } from './transport';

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
    [Object.create(null) as object, 'Error: unknown error'],
    [{ toString: null }, 'Error: unknown error'],
  ])('%s', (error, text) => {
    expect(errorText(error)).toBe(text);
  });
});
