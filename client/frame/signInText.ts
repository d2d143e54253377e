// Texts of the sign-in screen and the mapping of sign-in failures to what the user reads.
import { isLocalBackend, LOCAL_DEV_SERVER_URL, normalizeBackendUrl } from '../core';

export interface TextPair {
  en: string;
  zh: string;
}

export const SIGN_IN_TEXT = {
  kicker: { en: 'Native IM client', zh: '原生 IM 客户端' },
  title: {
    en: 'Sign in, then work with your AI team from chat.',
    zh: '登录后，直接在聊天里调度你的 AI 团队。',
  },
  body: {
    en: 'The native client uses the same workspace API as Web IM. Chats, AI teammates, tasks, approvals, memory and outputs stay connected to the same Zarnu account.',
    zh: '原生客户端连接同一套 workspace API。群聊、AI 成员、任务、审批、记忆和成果都会回到同一个 Zarnu 账号下。',
  },
  signIn: { en: 'Sign in', zh: '登录' },
  signInBody: {
    en: 'Use your Zarnu account to connect this device.',
    zh: '用 Zarnu 账号连接这台设备。',
  },
  email: { en: 'Email', zh: '邮箱' },
  password: { en: 'Password', zh: '密码' },
  api: { en: 'API', zh: 'API' },
  continue: { en: 'Enter workspace', zh: '进入工作台' },
  working: { en: 'Signing in...', zh: '正在登录...' },
  localQa: { en: 'Use local QA login', zh: '使用本地 QA 登录' },
  apiRequired: { en: 'Enter an API URL first.', zh: '请先填写 API 地址。' },
  credentialsRequired: { en: 'Enter email and password.', zh: '请输入邮箱和密码。' },
} satisfies Record<string, TextPair>;

export const SIGN_IN_POINTS: readonly { title: TextPair; body: TextPair }[] = [
  {
    title: { en: 'Group chat', zh: '群聊协同' },
    body: { en: 'Talk to the whole AI team.', zh: '直接和整支 AI 团队对话。' },
  },
  {
    title: { en: '1:1 handoff', zh: '单聊交接' },
    body: { en: 'Open focused work with one teammate.', zh: '把任务交给某一个 AI 成员。' },
  },
  {
    title: { en: 'Traceable work', zh: '过程留痕' },
    body: { en: 'Tasks and outputs stay attached.', zh: '任务和成果持续挂在会话上。' },
  },
];

const ERROR_TEXTS: readonly { match: (message: string) => boolean; text: TextPair }[] = [
  {
    match: (m) => m.includes('INVALID_CREDENTIALS'),
    text: { en: 'Email or password is incorrect.', zh: '账号或密码不正确。' },
  },
  {
    match: (m) => m.includes('EMAIL_NOT_VERIFIED'),
    text: { en: 'Email is not verified yet.', zh: '邮箱还未验证，请先完成验证。' },
  },
  {
    match: (m) => m.includes('USER_NOT_ACTIVE'),
    text: { en: 'This account is not active.', zh: '账号未启用，请联系管理员。' },
  },
  {
    match: (m) => m.includes('LOGIN_LOCKED') || m.includes('429'),
    text: {
      en: 'Too many failed attempts. Try again later.',
      zh: '登录失败次数过多，请稍后再试。',
    },
  },
];

const FALLBACK_ERROR: TextPair = {
  en: 'Sign-in failed. Check the email, password and API URL.',
  zh: '登录失败，请检查账号、密码和 API 地址。',
};

function failureMessage(failure: unknown): string {
  if (failure && typeof failure === 'object' && 'message' in failure) {
    const { message } = failure as { message: unknown };
    if (typeof message === 'string' && message) return message;
  }
  if (typeof failure === 'string' && failure) return failure;
  if (failure !== null && failure !== undefined && typeof failure !== 'object') {
    const text = String(failure);
    if (text) return text;
  }
  return 'LOGIN_FAILED';
}

export function signInErrorText(failure: unknown, locale: 'en' | 'zh'): string {
  const message = failureMessage(failure);
  const entry = ERROR_TEXTS.find((e) => e.match(message));
  const text = entry ? entry.text : FALLBACK_ERROR;
  return locale === 'zh' ? text.zh : text.en;
}

// The port the installed zarnu-server service listens on (zarnu-server.socket).
const LOCAL_SERVICE_PORT = new URL(LOCAL_DEV_SERVER_URL).port;

/**
 * What the form says when no server answers at a local address: that nothing runs there and how
 * to start the local workspace server, by its user service or by hand.
 */
export function localServerDownText(address: string, locale: 'en' | 'zh'): string {
  const base = normalizeBackendUrl(address);
  const port = new URL(base).port;
  if (port !== LOCAL_SERVICE_PORT) {
    const command = `zarnu-server --port ${port || '80'}`;
    return locale === 'zh'
      ? `${base} 没有工作区服务器响应。请在终端运行 “${command}” 启动本地服务器，然后点“使用本地 QA 登录”。`
      : `No workspace server answers at ${base}. Start the local server with “${command}” in a terminal, then choose “Use local QA login”.`;
  }
  return locale === 'zh'
    ? `${base} 没有工作区服务器响应。请用 “systemctl --user start zarnu-server” 启动本地服务器（没有 systemd 时，在终端运行 “zarnu-server”），然后点“使用本地 QA 登录”。`
    : `No workspace server answers at ${base}. Start the local server with “systemctl --user start zarnu-server” (without systemd, run “zarnu-server” in a terminal), then choose “Use local QA login”.`;
}

/**
 * The text for a failed sign-in at `address`: a local server that cannot be reached (the request
 * itself failed) gets the way to start it; everything else one text of the error table.
 */
export function signInFailureText(failure: unknown, address: string, locale: 'en' | 'zh'): string {
  if (failure instanceof TypeError && isLocalBackend(normalizeBackendUrl(address))) {
    return localServerDownText(address, locale);
  }
  return signInErrorText(failure, locale);
}
