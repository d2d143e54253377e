// What the connectors drawer derives from the provider catalogue and the connection list.
import { asList, asObject, isObject, textOf, type Locale } from '../core';

export interface ProviderEntry {
  id: string;
  label: string;
  scope: string;
  configured: boolean;
}

export interface ConnectionEntry {
  provider: string;
  providerEmail?: string;
  providerUserId?: string;
}

function optional(value: unknown): string | undefined {
  const text = textOf(value);
  return text === '' ? undefined : text;
}

export function providersOf(catalogue: unknown): ProviderEntry[] {
  return asList(asObject(catalogue).providers)
    .filter(isObject)
    .map((p) => ({
      id: textOf(p.id),
      label: textOf(p.label),
      scope: textOf(p.scope),
      configured: p.configured === true,
    }))
    .filter((p) => p.id !== '');
}

export function connectionsOf(list: unknown): ConnectionEntry[] {
  return asList(asObject(list).connections)
    .filter(isObject)
    .map((c) => ({
      provider: textOf(c.provider),
      providerEmail: optional(c.providerEmail),
      providerUserId: optional(c.providerUserId),
    }))
    .filter((c) => c.provider !== '');
}

export interface ConnectorService {
  storageReady: boolean;
  tokenCryptoReady: boolean;
  runtimeReady: boolean;
  serviceReady: boolean;
  /** Why token storage is not ready, when the server says. */
  tokenCryptoReason?: string;
}

/** The service flags of both reads; an absent flag counts as ready. */
export function connectorService(
  catalogue: unknown,
  connections: unknown,
  eitherReadFailed: boolean,
): ConnectorService {
  const flags = asObject(catalogue);
  const storageReady = flags.storageReady !== false && asObject(connections).storageReady !== false;
  const tokenCryptoReady = flags.tokenCryptoReady !== false;
  const runtimeReady = flags.runtimeReady !== false && storageReady && tokenCryptoReady;
  const reason = textOf(flags.tokenCryptoReason).trim();
  return {
    storageReady,
    tokenCryptoReady,
    runtimeReady,
    serviceReady: !eitherReadFailed && runtimeReady,
    tokenCryptoReason: !tokenCryptoReady && reason !== '' ? reason : undefined,
  };
}

type Pair = readonly [en: string, zh: string];

interface Presentation {
  icon: string;
  name: string;
  hint: Pair;
}

const PRESENTATION: Record<string, Presentation> = {
  gmail: {
    icon: '@',
    name: 'Gmail',
    hint: [
      'Read mail context, organize follow-ups, and draft replies.',
      '读取邮件上下文、整理跟进并草拟回复。',
    ],
  },
  notion: {
    icon: 'N',
    name: 'Notion',
    hint: ['Use project pages, docs, and knowledge bases.', '使用项目页、文档和知识库。'],
  },
  slack: {
    icon: '#',
    name: 'Slack',
    hint: ['Bring team messages into the task flow.', '把团队消息接进任务流。'],
  },
  github: {
    icon: 'G',
    name: 'GitHub',
    hint: ['Inspect repositories, issues, and pull requests.', '查看仓库、Issue 和 PR 上下文。'],
  },
  linear: {
    icon: 'L',
    name: 'Linear',
    hint: ['Read issues, delivery status, and roadmap rhythm.', '读取需求、任务状态和交付节奏。'],
  },
};

/** Icon, name and hint of a provider in the given locale; unknown providers use their own texts. */
export function providerPresentation(
  provider: ProviderEntry,
  locale: Locale,
): { icon: string; name: string; hint: string } {
  const known = Object.hasOwn(PRESENTATION, provider.id) ? PRESENTATION[provider.id] : undefined;
  if (known)
    return { icon: known.icon, name: known.name, hint: known.hint[locale === 'zh' ? 1 : 0] };
  return {
    icon: Array.from(provider.label)[0]?.toUpperCase() ?? '',
    name: provider.label,
    hint: provider.scope,
  };
}

export type ProviderStatus = 'connected' | 'ready' | 'blocked' | 'unconfigured';

export function providerStatus(
  provider: ProviderEntry,
  connected: boolean,
  runtimeReady: boolean,
): ProviderStatus {
  if (connected) return 'connected';
  if (provider.configured) return runtimeReady ? 'ready' : 'blocked';
  return 'unconfigured';
}

/** Who a verification found: the e-mail, else the provider's user id, else the provider id. */
export function verifiedWho(result: unknown): string {
  const r = asObject(result);
  return optional(r.providerEmail) ?? optional(r.providerUserId) ?? textOf(r.provider);
}

/** The busy marker while a provider is being verified. */
export function testMarker(providerId: string): string {
  return `test:${providerId}`;
}
