import { describe, expect, it } from 'vitest';
import { aiPeople, avatarLetter, connectorFigures, conversationsThisMonth } from './meRules';

describe('Me figures', () => {
  it.each([
    [{ name: 'maya', email: 'x@y.z' }, 'M'],
    [{ email: 'quinn@example.com' }, 'Q'],
    [{ name: '', email: '' }, 'U'],
    [undefined, 'U'],
    [{ name: '张三' }, '张'],
  ])('avatar letter of %o is %s', (user, letter) => {
    expect(avatarLetter(user)).toBe(letter);
  });

  it.each([
    [10_000, 3],
    [6_000, 2],
    [1_999, 0],
    [0, 0],
  ])('%i tokens are %i conversations', (tokens, conversations) => {
    expect(conversationsThisMonth(tokens)).toBe(conversations);
  });

  it('counts AI people from the library, else once per distinct active AI member', () => {
    const members = [
      { id: 'u1', kind: 'HUMAN', name: 'Me' },
      { id: 's1', kind: 'AI_AGENT', name: 'Iris', sourceAgentId: 'intake' },
      { id: 's2', kind: 'AI_AGENT', name: 'IRIS', baseAgentId: 'intake' },
      { id: 's3', kind: 'AI_AGENT', name: 'Rex', baseAgentId: 'risk' },
      { id: 's4', kind: 'AI_AGENT', name: 'Sana', archived: true },
      { id: 's5', kind: 'AI_AGENT', name: 'Custom' },
    ];
    expect(aiPeople({ joinedAiCount: 7 }, members)).toBe(7);
    expect(aiPeople({ joinedAiCount: 0 }, members)).toBe(3);
    expect(aiPeople(undefined, undefined)).toBe(0);
  });

  it('tells the runtime state from the connector catalogue', () => {
    expect(connectorFigures(undefined).runtime).toBe('unknown');
    const providers = [{ configured: true }, { configured: false }, {}];
    expect(connectorFigures({ providers, runtimeReady: true })).toEqual({
      total: 3,
      configured: 1,
      runtime: 'ready',
    });
    expect(connectorFigures({ providers, storageReady: false }).runtime).toBe('not-ready');
    expect(connectorFigures({}).runtime).toBe('ready');
  });
});
