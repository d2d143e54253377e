import { describe, expect, it } from 'vitest';
import {
  connectionsOf,
  connectorService,
  providerPresentation,
  providersOf,
  providerStatus,
  verifiedWho,
  type ProviderEntry,
} from './connectorRules';

const provider = (id: string, configured = true, label = id, scope = ''): ProviderEntry => ({
  id,
  label,
  scope,
  configured,
});

describe('connector service state', () => {
  it.each([
    ['absent flags count as ready', {}, {}, false, { runtimeReady: true, serviceReady: true }],
    [
      'a failed read is not ready although the flags are',
      {},
      {},
      true,
      { runtimeReady: true, serviceReady: false },
    ],
    [
      'runtime flag off',
      { runtimeReady: false },
      {},
      false,
      { storageReady: true, runtimeReady: false, serviceReady: false },
    ],
    [
      'storage off in the connection list blocks the runtime',
      {},
      { storageReady: false },
      false,
      { storageReady: false, runtimeReady: false },
    ],
    [
      'token crypto off gives its reason',
      { tokenCryptoReady: false, tokenCryptoReason: 'key file missing' },
      {},
      false,
      {
        storageReady: true,
        tokenCryptoReady: false,
        runtimeReady: false,
        tokenCryptoReason: 'key file missing',
      },
    ],
    [
      'a reason while token crypto is ready is not shown',
      { tokenCryptoReason: 'stale' },
      {},
      false,
      { tokenCryptoReason: undefined },
    ],
  ])('%s', (_name, catalogue, connections, failed, expected) => {
    expect(connectorService(catalogue, connections, failed)).toMatchObject(expected);
  });
});

describe('provider presentation and status', () => {
  it('uses the built-in texts for known providers in each locale', () => {
    const gmail = provider('gmail', true, 'Google Mail', 'mail.read');
    expect(providerPresentation(gmail, 'en')).toEqual({
      icon: '@',
      name: 'Gmail',
      hint: 'Read mail context, organize follow-ups, and draft replies.',
    });
    expect(providerPresentation(gmail, 'zh').hint).toBe('读取邮件上下文、整理跟进并草拟回复。');
  });

  it('uses the label and scope of an unknown provider in both locales', () => {
    const jira = provider('jira', true, 'jira cloud', 'Read tickets');
    for (const locale of ['en', 'zh'] as const) {
      expect(providerPresentation(jira, locale)).toEqual({
        icon: 'J',
        name: 'jira cloud',
        hint: 'Read tickets',
      });
    }
    // A provider id that happens to be an object member is not a known provider.
    expect(providerPresentation(provider('toString', true, 'x'), 'en').name).toBe('x');
  });

  it.each([
    [true, true, true, 'connected'],
    [false, true, true, 'connected'],
    [true, false, true, 'ready'],
    [true, false, false, 'blocked'],
    [false, false, true, 'unconfigured'],
  ] as const)(
    'configured %s, connected %s, runtime %s → %s',
    (configured, connected, runtime, status) => {
      expect(providerStatus(provider('github', configured), connected, runtime)).toBe(status);
    },
  );
});

describe('reading the server answers', () => {
  it('keeps providers and connections with an id, in order', () => {
    expect(
      providersOf({
        providers: [{ id: 'gmail', label: 'Gmail', configured: true }, { label: 'no id' }, 7],
      }),
    ).toEqual([{ id: 'gmail', label: 'Gmail', scope: '', configured: true }]);
    expect(providersOf(null)).toEqual([]);
    expect(
      connectionsOf({ connections: [{ provider: 'github', providerEmail: null }, {}] }),
    ).toEqual([{ provider: 'github', providerEmail: undefined, providerUserId: undefined }]);
  });

  it.each([
    [{ provider: 'gmail', providerEmail: 'a@b.c', providerUserId: '7' }, 'a@b.c'],
    [{ provider: 'gmail', providerEmail: '', providerUserId: 7 }, '7'],
    [{ provider: 'gmail', providerEmail: null }, 'gmail'],
  ])('names who was verified: %j', (result, who) => {
    expect(verifiedWho(result)).toBe(who);
  });
});
