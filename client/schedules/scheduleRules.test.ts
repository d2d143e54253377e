import { describe, expect, it } from 'vitest';
import {
  presetFor,
  runNowTargets,
  scheduleService,
  schedulesOf,
  scheduleTiming,
  shortDateTime,
  type ScheduleEntry,
} from './scheduleRules';

const utc = { locale: 'en-US', timeZone: 'UTC' };

describe('preset chips', () => {
  it.each([
    ['0 9 * * *', 'daily'],
    ['0 9 * * 1-5', 'weekday'],
    ['0 9 * * 1', 'weekly'],
    ['0 9 * * 1 ', null],
    ['0 10 * * *', null],
    ['', null],
  ])('%j highlights %s', (cron, preset) => {
    expect(presetFor(cron)).toBe(preset);
  });
});

describe('short date-time text', () => {
  it.each([
    ['2026-03-01T09:05:00.000Z', utc, 'Mar 1, 09:05 AM'],
    ['2026-12-31T23:30:00Z', utc, 'Dec 31, 11:30 PM'],
    ['2026-03-01T09:05:00.000Z', { locale: 'zh-CN', timeZone: 'UTC' }, '3月1日 09:05'],
    ['2026-03-01T09:05:00.000Z', { locale: 'en-GB', timeZone: 'Asia/Shanghai' }, '1 Mar, 17:05'],
    ['not a date', utc, '—'],
    [undefined, utc, '—'],
    ['', utc, '—'],
  ])('%s → %s', (value, format, text) => {
    expect(shortDateTime(value, format)).toBe(text);
  });
});

const schedule = (patch: Partial<ScheduleEntry>): ScheduleEntry => ({
  id: 's1',
  triggerType: 'cron',
  cronExpr: '0 9 * * *',
  fireAt: '',
  promptText: 'Brief',
  enabled: true,
  ...patch,
});

describe('schedule cards', () => {
  it.each([
    ['cron without a next time', {}, '0 9 * * *'],
    [
      'cron with next time',
      { nextFiresAt: '2026-03-02T09:00:00.000Z' },
      '0 9 * * * · next Mar 2, 09:00 AM',
    ],
    ['invalid next time', { nextFiresAt: 'soon' }, '0 9 * * * · next —'],
    [
      'one-off schedules show their firing time',
      { triggerType: 'once', cronExpr: '', fireAt: '2026-05-01T10:00:00Z' },
      '2026-05-01T10:00:00Z',
    ],
  ])('%s', (_name, patch, text) => {
    expect(scheduleTiming(schedule(patch), 'next', utc)).toBe(text);
  });

  it('reads the list loosely', () => {
    expect(
      schedulesOf({
        schedules: [
          { id: 'a', enabled: true, latestRun: { status: 'TRIGGERED', workspaceTaskId: 't1' } },
          { id: 'b', enabled: 'yes', latestRun: null, sessionId: '' },
          'junk',
        ],
      }),
    ).toMatchObject([
      { id: 'a', enabled: true, latestRun: { status: 'TRIGGERED', workspaceTaskId: 't1' } },
      { id: 'b', enabled: false, latestRun: undefined, sessionId: undefined },
    ]);
  });

  it.each([
    [
      'own chat and project win',
      { projectId: 'p9', sessionId: 's9', agentId: 'a9' },
      { projectId: 'p9', sessionId: 's9', agentId: 'a9' },
    ],
    ['falls back to the current ones', {}, { projectId: 'p1', sessionId: 'c1' }],
  ])('run now: %s', (_name, patch, targets) => {
    expect(runNowTargets(schedule(patch), { projectId: 'p1', sessionId: 'c1' })).toEqual({
      agentId: undefined,
      ...targets,
    });
  });
});

describe('scheduler health', () => {
  it.each([
    [
      'absent flags are healthy',
      {},
      {},
      false,
      { storageReady: true, runnerReady: true, healthy: true },
    ],
    ['a failed list read', {}, {}, true, { runnerReady: true, healthy: false }],
    [
      'worker not started',
      {},
      { worker: { started: false, lastScanAt: '2026-01-01T00:00:00Z' } },
      false,
      {
        storageReady: true,
        runnerReady: false,
        healthy: false,
        lastScanAt: '2026-01-01T00:00:00Z',
      },
    ],
    [
      'waiting for tables',
      {},
      { worker: { waitingForTables: true } },
      false,
      { runnerReady: false },
    ],
    ['storage off in the list', { storageReady: false }, {}, false, { storageReady: false }],
    ['storage off in the health', {}, { storageReady: false }, false, { storageReady: false }],
  ])('%s', (_name, list, health, failed, expected) => {
    expect(scheduleService(list, health, failed)).toMatchObject(expected);
  });
});
