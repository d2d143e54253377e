// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';
import { bilingualText, localText } from './text';
import { useAppStore } from './store';
import { clientMode, normalizeWebImUrl, webAuditLink, webImUrl } from './settings';
import { buildConfig } from './config';

describe('bilingualText', () => {
  it.each([
    ['Chat-first · 聊天优先', 'zh', '聊天优先'],
    ['Chat-first · 聊天优先', 'en', 'Chat-first'],
    ['Chat-first · 聊天优先', 'fr', 'Chat-first'],
    ['Intake · Risk · 接收 · 风险', 'zh', '接收，风险'],
    ['Intake · Risk · 接收 · 风险', 'en', 'Intake · Risk'],
    ['Alpha · Beta', 'zh', 'Alpha · Beta'],
    ['接收 · 风险', 'en', '接收 · 风险'],
    ['No separator 聊天', 'en', 'No separator 聊天'],
    ['Chat-first·聊天优先', 'zh', 'Chat-first·聊天优先'],
    [' · 聊天 · ', 'en', ' · 聊天 · '],
    ['', 'zh', ''],
    [null, 'zh', ''],
    [undefined, 'en', ''],
  ])('%j in %s gives %j', (text, locale, expected) => {
    expect(bilingualText(text, locale)).toBe(expected);
  });
});

describe('localText', () => {
  it('follows the store locale', () => {
    useAppStore.getState().setLocale('zh');
    expect(localText('Send', '发送')).toBe('发送');
    useAppStore.getState().setLocale('en');
    expect(localText('Send', '发送')).toBe('Send');
    expect(localText('Send', '发送', 'zh')).toBe('发送');
  });
});

describe('settings read from the address and storage', () => {
  beforeEach(() => localStorage.clear());

  it.each([
    ['?mode=web', null, 'web'],
    ['', 'web', 'web'],
    ['?mode=', 'web', 'web'],
    ['', null, 'native'],
    ['?mode=other', 'web', 'other'],
  ])('clientMode(%j) with stored %j is %s', (search, stored, expected) => {
    if (stored) localStorage.setItem('zarnu.clientMode', stored);
    expect(clientMode(search)).toBe(expected);
  });

  it.each([
    ['https://im.test', 'https://im.test/workspace'],
    ['https://im.test/?a=1#x', 'https://im.test/workspace?a=1#x'],
    ['https://im.test/im', 'https://im.test/im'],
    ['  ', buildConfig.workspaceUrl],
    ['not a url', buildConfig.workspaceUrl],
  ])('normalizeWebImUrl(%j) is %s', (input, expected) => {
    expect(normalizeWebImUrl(input)).toBe(expected);
  });

  it('webImUrl prefers webUrl, then web, then the stored value', () => {
    localStorage.setItem('zarnu.webImUrl', 'https://stored.test/x');
    expect(webImUrl('?web=https://b.test&webUrl=https://a.test')).toBe('https://a.test/workspace');
    expect(webImUrl('?web=https://b.test')).toBe('https://b.test/workspace');
    expect(webImUrl('')).toBe('https://stored.test/x');
    localStorage.clear();
    expect(webImUrl('')).toBe(buildConfig.workspaceUrl);
  });

  it.each([
    [null, `${buildConfig.workspaceUrl}?audit=t%2F1`],
    ['https://w.test/workspace?audit=old&x=1', 'https://w.test/workspace?audit=t%2F1&x=1'],
    ['https://w.test//', 'https://w.test/workspace?audit=t%2F1'],
    ['not absolute', `${buildConfig.workspaceUrl}?audit=t%2F1`],
  ])('webAuditLink with stored %j', (stored, expected) => {
    if (stored) localStorage.setItem('zarnu.webUrl', stored);
    expect(webAuditLink('t/1')).toBe(expected);
  });
});
