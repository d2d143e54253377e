import { describe, expect, it } from 'vitest';
import { signInErrorText } from './signInText';

describe('sign-in failures become one fixed text', () => {
  it.each([
    [new Error('INVALID_CREDENTIALS'), 'Email or password is incorrect.', '账号或密码不正确。'],
    [new Error('EMAIL_NOT_VERIFIED'), 'Email is not verified yet.', '邮箱还未验证，请先完成验证。'],
    [new Error('USER_NOT_ACTIVE'), 'This account is not active.', '账号未启用，请联系管理员。'],
    [
      new Error('LOGIN_LOCKED'),
      'Too many failed attempts. Try again later.',
      '登录失败次数过多，请稍后再试。',
    ],
    [
      new Error('LOGIN_FAILED_429'),
      'Too many failed attempts. Try again later.',
      '登录失败次数过多，请稍后再试。',
    ],
    // Order matters: the credentials text wins over a status number later in the message.
    [new Error('INVALID_CREDENTIALS 429'), 'Email or password is incorrect.', '账号或密码不正确。'],
    [
      'LOGIN_LOCKED',
      'Too many failed attempts. Try again later.',
      '登录失败次数过多，请稍后再试。',
    ],
    [
      new TypeError('Failed to fetch'),
      'Sign-in failed. Check the email, password and API URL.',
      '登录失败，请检查账号、密码和 API 地址。',
    ],
    [
      null,
      'Sign-in failed. Check the email, password and API URL.',
      '登录失败，请检查账号、密码和 API 地址。',
    ],
    [
      { message: 42 },
      'Sign-in failed. Check the email, password and API URL.',
      '登录失败，请检查账号、密码和 API 地址。',
    ],
    [429, 'Too many failed attempts. Try again later.', '登录失败次数过多，请稍后再试。'],
  ])('%s', (failure, en, zh) => {
    expect(signInErrorText(failure, 'en')).toBe(en);
    expect(signInErrorText(failure, 'zh')).toBe(zh);
  });
});
