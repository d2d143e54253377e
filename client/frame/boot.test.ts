import { describe, expect, it } from 'vitest';
import { platformClasses } from './boot';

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
