import { describe, expect, it } from 'vitest';
import { warmUpKey } from './layoutEffects';
import { badgeText } from './navigation';
import { shortcutFor } from './shortcuts';

describe('notification badge text', () => {
  it.each([
    [0, null],
    [-3, null],
    [Number.NaN, null],
    [1, '1'],
    [99, '99'],
    [100, '99+'],
    [150, '99+'],
  ])('%d unread → %s', (count, text) => {
    expect(badgeText(count)).toBe(text);
  });
});

describe('keyboard shortcuts', () => {
  const key = (
    k: string,
    mods: Partial<{
      ctrlKey: boolean;
      metaKey: boolean;
      altKey: boolean;
      isComposing: boolean;
    }> = {},
  ) => shortcutFor({ key: k, ctrlKey: false, metaKey: false, altKey: false, ...mods });

  it.each([
    ['1', { ctrlKey: true }, { kind: 'tab', position: 1 }],
    ['4', { metaKey: true }, { kind: 'tab', position: 4 }],
    ['5', { ctrlKey: true }, null],
    ['k', { ctrlKey: true }, { kind: 'search' }],
    ['K', { metaKey: true }, { kind: 'search' }],
    ['l', { ctrlKey: true }, { kind: 'composer' }],
    ['N', { ctrlKey: true }, { kind: 'composer' }],
    ['1', { ctrlKey: true, altKey: true }, null],
    ['k', {}, null],
    ['Escape', {}, { kind: 'escape' }],
    ['Escape', { ctrlKey: true, altKey: true }, { kind: 'escape' }],
    ['Escape', { isComposing: true }, null],
    ['k', { ctrlKey: true, isComposing: true }, null],
  ] as const)('%s with %j → %j', (k, mods, action) => {
    expect(key(k, mods)).toEqual(action);
  });
});

describe('tab warm-up', () => {
  it('keys are tab, address, project and chat joined by ":"', () => {
    const A = 'http://127.0.0.1:8080';
    expect(warmUpKey('team', { backendUrl: A, projectId: null, sessionId: 's' })).toBe(
      `team:${A}::s`,
    );
  });
});
