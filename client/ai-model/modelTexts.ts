// What the AI model section says about a check, a save and the address, in both languages. The
// server names each problem by a code; its own message (English only) is the fallback for codes
// this table does not know.
import { errorText, localText, type Locale, type ModelCheck, type ModelProblem } from '../core';
import type { FormProblem } from './modelSettingsRules';

type Pair = readonly [en: string, zh: string];

// "{status}" stands for the model server's HTTP status in brackets, or nothing when unknown.
const PROBLEM_TEXTS: Record<string, Pair> = {
  NAME_NOT_FOUND: [
    'Name not found: the host name in this address does not exist. Check the address.',
    '找不到名称：地址中的主机名不存在。请检查地址。',
  ],
  CONNECTION_REFUSED: [
    'Connection refused: nothing answers at this address. Is the model server running?',
    '连接被拒绝：该地址上没有服务应答。模型服务是否已启动？',
  ],
  TLS_FAILURE: [
    'The secure connection (TLS) failed: the server’s certificate was not accepted.',
    '安全连接（TLS）失败：服务器证书未被接受。',
  ],
  TIMEOUT: ['Timed out: the model server did not answer in time.', '超时：模型服务没有及时响应。'],
  KEY_REFUSED: [
    'Key refused: the model server did not accept the API key{status}.',
    '密钥被拒绝：模型服务不接受该 API 密钥{status}。',
  ],
  MODEL_NOT_OFFERED: [
    'Model not offered: this server does not offer that model. Pick one from its list.',
    '模型不可用：该服务不提供这个模型。请从它的列表中选择。',
  ],
  NO_MODELS: [
    'The server offers no models. Load one on it first.',
    '该服务没有提供任何模型。请先在服务上加载模型。',
  ],
  BAD_ANSWER: [
    'Answer not understood: something answers here, but not as an OpenAI-compatible server.',
    '无法理解响应：该地址有应答，但不是 OpenAI 兼容服务。',
  ],
  ENDPOINT_NOT_FOUND: [
    'Nothing found at this address{status}. Check that it ends with /v1.',
    '该地址不存在{status}。请确认地址以 /v1 结尾。',
  ],
  REDIRECT_REFUSED: [
    'The server sends requests elsewhere; Zarnu does not follow, so the key stays here. Enter the final address.',
    '服务器要求跳转到别处；Zarnu 不跟随跳转，密钥不会外泄。请填写最终地址。',
  ],
  RATE_LIMITED: [
    'The model server is busy{status}. Try again in a moment.',
    '模型服务繁忙{status}。请稍后再试。',
  ],
  SERVER_ERROR: [
    'The model server failed{status}. Try again later or look at its log.',
    '模型服务出错{status}。请稍后再试或查看其日志。',
  ],
  REQUEST_REFUSED: [
    'The model server refused the request{status}.',
    '模型服务拒绝了请求{status}。',
  ],
  UNREACHABLE: [
    'The model server cannot be reached. Check the address and the network.',
    '无法连接模型服务。请检查地址和网络。',
  ],
  NOT_CONFIGURED: ['Enter the model server’s address first.', '请先填写模型服务地址。'],
  PLAIN_HTTP_REMOTE: [
    'This address is on another machine and uses http://: the API key and the conversation would travel unencrypted. Use https://.',
    '该地址在另一台机器上且使用 http://：API 密钥和对话内容将以明文传输。请使用 https://。',
  ],
};

// The server's refusals of a save.
const SAVE_TEXTS: Record<string, Pair> = {
  INVALID_BASE_URL: [
    'The address must be an http:// or https:// address with a host name, without a user name, password, query or fragment.',
    '地址必须是带主机名的 http:// 或 https:// 地址，且不含用户名、密码、查询参数或片段。',
  ],
  INVALID_API_KEY: [
    'The API key must be one word without spaces, at most 4096 characters.',
    'API 密钥必须是不含空格的一个词，最多 4096 个字符。',
  ],
  INVALID_MODEL: [
    'The model name must have no spaces and at most 256 characters.',
    '模型名称不能含空格，最多 256 个字符。',
  ],
  INVALID_CONTEXT_TOKENS: [
    'The context size must be a whole number from 256 to 2,097,152 tokens.',
    '上下文大小必须是 256 到 2,097,152 之间的整数（token）。',
  ],
  KEY_STORAGE_NOT_READY: [
    'The server cannot store the key safely right now: its key file cannot be read.',
    '服务器暂时无法安全保存密钥：其密钥文件无法读取。',
  ],
};

const FORM_TEXTS: Record<FormProblem, Pair> = {
  ADDRESS_REQUIRED: [
    'Enter the model server’s address, for example http://127.0.0.1:11434/v1.',
    '请填写模型服务地址，例如 http://127.0.0.1:11434/v1。',
  ],
  ADDRESS_NOT_HTTP: [
    'The address must start with http:// or https://.',
    '地址必须以 http:// 或 https:// 开头。',
  ],
  CONTEXT_NOT_NUMBER: [
    'The context size must be a whole number of tokens.',
    '上下文大小必须是整数（token 数）。',
  ],
};

/** A problem the server named, in plain words. */
export function modelProblemText(problem: ModelProblem, locale: Locale): string {
  const pair = PROBLEM_TEXTS[problem.code];
  if (!pair) {
    return (
      problem.message ||
      localText(`The check failed (${problem.code}).`, `检查失败（${problem.code}）。`, locale)
    );
  }
  const status = problem.httpStatus;
  const text = localText(pair[0], pair[1], locale);
  return text.replace('{status}', status ? localText(` (${status})`, `（${status}）`, locale) : '');
}

/** The outcome of a connection check: that it works, with time and models, or what went wrong. */
export function checkResultText(check: ModelCheck, locale: Locale): string {
  if (!check.ok) return modelProblemText(check.error ?? { code: 'UNKNOWN', message: '' }, locale);
  const n = check.modelCount ?? 0;
  const models = localText(
    n === 1 ? '1 model offered' : `${n} models offered`,
    `提供 ${n} 个模型`,
    locale,
  );
  if (check.latencyMs === undefined)
    return localText(`It works: ${models}.`, `连接正常：${models}。`, locale);
  return localText(
    `It works: answered in ${check.latencyMs} ms, ${models}.`,
    `连接正常：${check.latencyMs} 毫秒内应答，${models}。`,
    locale,
  );
}

/** Why a save failed: the server's refusal in plain words, else the error itself. */
export function saveErrorText(error: unknown, locale: Locale): string {
  const code = (error as { code?: unknown } | null)?.code;
  const pair = typeof code === 'string' ? SAVE_TEXTS[code] : undefined;
  if (pair) return localText(pair[0], pair[1], locale);
  return localText(`Could not save: ${errorText(error)}`, `保存失败：${errorText(error)}`, locale);
}

export function formProblemText(problem: FormProblem, locale: Locale): string {
  const [en, zh] = FORM_TEXTS[problem];
  return localText(en, zh, locale);
}
