import fc from 'fast-check';
import { describe, it } from 'vitest';
import {
  assertShape,
  flag,
  listOf,
  optional,
  record,
  serverJson,
  text,
} from '../core/testing/serverJson';
import { runTaskId, scheduleService, schedulesOf } from './scheduleRules';

const json = serverJson(
  [
    'schedules',
    'id',
    'triggerType',
    'cronExpr',
    'fireAt',
    'promptText',
    'projectId',
    'sessionId',
    'agentId',
    'enabled',
    'nextFiresAt',
    'latestRun',
    'status',
    'workspaceTaskId',
    'worker',
    'storageReady',
    'runnerReady',
    'healthy',
    'lastScanAt',
  ],
  ['CRON', 'ONCE', '0 9 * * *'],
);

describe('the schedule lists take any server JSON to well-formed entries', () => {
  it('schedules, scheduler health and the task a run made', () => {
    fc.assert(
      fc.property(json, json, fc.boolean(), (list, health, failed) => {
        assertShape(
          schedulesOf(list),
          listOf(
            record({
              id: text,
              triggerType: text,
              cronExpr: text,
              fireAt: text,
              promptText: text,
              projectId: optional(text),
              sessionId: optional(text),
              agentId: optional(text),
              enabled: flag,
              nextFiresAt: optional(text),
              latestRun: optional(record({ status: text, workspaceTaskId: optional(text) })),
            }),
          ),
        );
        assertShape(
          scheduleService(list, health, failed),
          record({
            storageReady: flag,
            runnerReady: flag,
            healthy: flag,
            lastScanAt: optional(text),
          }),
        );
        assertShape(runTaskId(list), optional(text));
      }),
      { numRuns: 400, seed: 20261217 },
    );
  });
});
