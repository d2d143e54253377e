import { describe, expect, it, vi } from 'vitest';
import { useAppStore } from '../core';
import { followLocaleInShell, platformClasses } from './boot';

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

it('tells the shell the language at start and on each change of it only', () => {
  useAppStore.getState().setLocale('en');
  const tell = vi.fn(async () => []);
  const stop = followLocaleInShell(tell);
  useAppStore.getState().setLocale('zh');
  useAppStore.getState().setOpenDrawer('settings');
  useAppStore.getState().setLocale('zh');
  stop();
  useAppStore.getState().setLocale('en');
  expect(tell.mock.calls).toEqual([['en'], ['zh']]);
});
