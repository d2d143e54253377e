import { describe, expect, it } from 'vitest';
import { keyPlatformOf, shortcutText } from './keyNames';

const LINUX_WEBKIT =
  'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15';
const MAC_SAFARI =
  'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15';
const WINDOWS_EDGE =
  'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36 Edg/120.0';
const IPHONE =
  'Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile/15E148';
const ANDROID =
  'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36';

describe('the modifier key in shortcut texts', () => {
  it.each([
    ['Linux (WebKitGTK)', 'Linux x86_64', LINUX_WEBKIT, 'Ctrl+Enter'],
    ['Windows', 'Win32', WINDOWS_EDGE, 'Ctrl+Enter'],
    ['Android', 'Linux armv8l', ANDROID, 'Ctrl+Enter'],
    ['macOS', 'MacIntel', MAC_SAFARI, '⌘+Enter'],
    ['iPadOS asking for desktop pages', 'MacIntel', MAC_SAFARI, '⌘+Enter'],
    ['iPhone', 'iPhone', IPHONE, '⌘+Enter'],
    // The platform field wins over an agent text that pretends to be a Mac.
    ['Linux with a Mac agent text', 'Linux x86_64', MAC_SAFARI, 'Ctrl+Enter'],
    // Browsers that hide the platform leave the agent text to decide.
    ['a hidden platform on a Mac', '', MAC_SAFARI, '⌘+Enter'],
    ['a hidden platform on Linux', '', LINUX_WEBKIT, 'Ctrl+Enter'],
    ['nothing known', '', '', 'Ctrl+Enter'],
  ])('%s', (_, platform, userAgent, expected) => {
    expect(shortcutText('Enter', keyPlatformOf(platform, userAgent))).toBe(expected);
  });
});
