import { describe, expect, it } from 'vitest';
import { signInErrorText, signInFailureText } from './signInText';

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

describe('a local server that does not answer', () => {
  const unreachable = new TypeError('Could not connect to the server.');

  it('says how to start the installed service, or the server by hand', () => {
    const en = signInFailureText(unreachable, 'http://127.0.0.1:8080/', 'en');
    expect(en).toContain('No workspace server answers at http://127.0.0.1:8080.');
    expect(en).toContain('systemctl --user start zarnu-server');
    expect(en).toContain('run “zarnu-server” in a terminal');
    expect(signInFailureText(unreachable, 'http://localhost:8080', 'zh')).toContain(
      'systemctl --user start zarnu-server',
    );
  });

  it('names the port when the address is not the service’s', () => {
    const text = signInFailureText(unreachable, 'http://localhost:9123', 'en');
    expect(text).toContain('“zarnu-server --port 9123”');
    expect(text).not.toContain('systemctl');
  });

  it.each([
    ['a refusal from a local server', new Error('INVALID_CREDENTIALS'), 'http://127.0.0.1:8080'],
    ['an unreachable hosted server', unreachable, 'https://api.zarnu.example'],
  ])('leaves %s to the error table', (_name, failure, address) => {
    expect(signInFailureText(failure, address, 'en')).toBe(signInErrorText(failure, 'en'));
  });
});
