import { describe, expect, it, vi } from 'vitest';
import type { Locale } from '../core';
import { launchBrowserTask, writeBackBrowserResult, type BrowserTaskDeps } from './browserTaskFlow';
import {
  browserLaunch,
  browserReceipt,
  emptyBrowserTaskFields,
  parseAddressList,
  type BrowserTaskFields,
} from './browserTaskRules';

const fields = (f: Partial<BrowserTaskFields> = {}) => ({ ...emptyBrowserTaskFields, ...f });
const OWN_PAGE = 'http://127.0.0.1:1420/index.html#/chats';

function deps(overrides: Partial<BrowserTaskDeps> = {}) {
  return {
    locale: 'en' as Locale,
    backendUrl: 'http://server',
    currentSessionId: 's1' as string | null,
    ensureSession: vi.fn(async () => 'made'),
    makeCurrent: vi.fn(),
    send: vi.fn(async () => ({ ok: true })),
    postToolResult: vi.fn(async () => ({})),
    openPage: vi.fn(async () => undefined),
    ...overrides,
  };
}

describe('browser task rules', () => {
  it.each([
    ['a, b\n\nc', ['a', 'b', 'c']],
    [' https://x.test/1 ,,https://x.test/2\r\n', ['https://x.test/1', 'https://x.test/2']],
    ['\n , \n', []],
    ['one', ['one']],
  ])('address list %j', (text, list) => {
    expect(parseAddressList(text)).toEqual(list);
  });

  it.each([
    [
      'en',
      'visible',
      `/browser_qa Verify page access, key actions, and outcome\nPage: ${OWN_PAGE}\nMode: visible browser`,
      true,
    ],
    [
      'zh',
      'collect',
      `/browser_qa 检查当前页面访问、关键动作和结果\n页面：${OWN_PAGE}\n模式：AI 后台采集`,
      false,
    ],
  ] as const)(
    'blank fields in %s launch the default check of the own page',
    (locale, mode, text, confirm) => {
      expect(browserLaunch(fields({ url: '  ' }), mode, OWN_PAGE, locale)).toEqual({
        page: OWN_PAGE,
        text,
        requireConfirmation: confirm,
      });
    },
  );

  it('a launch names the typed page and instruction, trimmed', () => {
    const launch = browserLaunch(
      fields({ url: ' https://shop.test/cart ', instruction: ' Try checkout ' }),
      'collect',
      OWN_PAGE,
      'en',
    );
    expect(launch.text).toBe(
      '/browser_qa Try checkout\nPage: https://shop.test/cart\nMode: AI collection',
    );
  });

  it('a receipt with only a failure reason carries it as text and as failureReason', () => {
    const receipt = browserReceipt(fields({ failure: ' Login times out ' }), 'FAILED', 'en');
    expect(receipt).toMatchObject({
      title: 'Browser QA failure receipt',
      text: 'Login times out',
      status: 'FAILED',
      failureReason: 'Login times out',
    });
    expect(receipt).not.toHaveProperty('targetUrl');
  });

  it('a receipt lists its sources as addresses and as records, in order', () => {
    const receipt = browserReceipt(
      fields({
        url: 'https://shop.test',
        finding: 'Cart works',
        sources: 'https://a.test, https://b.test\n\nhttps://c.test',
        screenshots: 'https://s.test/1.png',
      }),
      'SUCCESS',
      'zh',
    );
    expect(receipt).toEqual({
      title: '浏览器检查结果回灌',
      text: 'Cart works',
      status: 'SUCCESS',
      workPackageKind: 'browser_qa',
      toolName: 'zarnu-browser-service',
      source: 'zarnu-browser-service',
      browserService: true,
      browserMode: 'headed',
      captureMode: 'qa',
      targetUrl: 'https://shop.test',
      sourceUrls: ['https://a.test', 'https://b.test', 'https://c.test'],
      screenshotUrls: ['https://s.test/1.png'],
      sources: ['https://a.test', 'https://b.test', 'https://c.test'].map((url) => ({
        title: url,
        url,
        summary: '',
      })),
    });
  });
});

describe('browser task flow', () => {
  it('a visible launch opens the page, and a failing opener does not stop it', async () => {
    const d = deps({ openPage: vi.fn(async () => Promise.reject(new Error('open: refused'))) });
    await expect(launchBrowserTask(fields(), 'visible', OWN_PAGE, d)).resolves.toBe('s1');
    expect(d.openPage).toHaveBeenCalledWith(OWN_PAGE);
    expect(d.send).toHaveBeenCalledWith('http://server', 's1', {
      text: expect.stringContaining('Mode: visible browser'),
      itemIds: [],
      workPackageKind: 'browser_qa',
      requireConfirmation: true,
      recipientMode: 'ALL',
      chatScope: 'SESSION',
    });
  });

  it('a collect launch without a chat finds one, makes it current and never opens a browser', async () => {
    const d = deps({ currentSessionId: null });
    await expect(launchBrowserTask(fields(), 'collect', OWN_PAGE, d)).resolves.toBe('made');
    expect(d.makeCurrent).toHaveBeenCalledWith('made');
    expect(d.openPage).not.toHaveBeenCalled();
    expect(vi.mocked(d.send).mock.calls[0][2]).toMatchObject({ requireConfirmation: false });
  });

  it('an empty write-back finds no chat and sends nothing', async () => {
    const d = deps({ currentSessionId: null });
    await expect(
      writeBackBrowserResult(fields({ sources: 'https://a.test' }), 'SUCCESS', d),
    ).resolves.toBeNull();
    expect(d.ensureSession).not.toHaveBeenCalled();
    expect(d.postToolResult).not.toHaveBeenCalled();
  });

  it('a write-back posts the receipt to the chat', async () => {
    const d = deps();
    await expect(writeBackBrowserResult(fields({ finding: 'ok' }), 'SUCCESS', d)).resolves.toBe(
      's1',
    );
    expect(d.postToolResult).toHaveBeenCalledWith(
      'http://server',
      's1',
      expect.objectContaining({ text: 'ok', status: 'SUCCESS' }),
    );
  });
});
