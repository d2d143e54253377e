import fc from 'fast-check';
import { describe, it } from 'vitest';
import type { SessionWorkflow } from '../core';
import {
  assertShape,
  listOf,
  oneOf,
  optional,
  record,
  serverJson,
  text,
  type Shape,
} from '../core/testing/serverJson';
import { loadDraft } from './workflowRules';

const json = serverJson(
  [
    'workflowNodes',
    'workflowEdges',
    'agentKeyMap',
    'key',
    'type',
    'label',
    'description',
    'agentKey',
    'targetUserIds',
    'targetLabels',
    'approvalTitle',
    'fromNodeKey',
    'toNodeKey',
    'instruction',
  ],
  ['AI', 'HUMAN_GATE', 'step_1'],
);

const textMap: Shape = (v, path) =>
  typeof v === 'object' && v !== null && Object.values(v).every((x) => typeof x === 'string')
    ? null
    : `${path}: expected a map of texts`;

const agent = { agentId: 'a1', name: 'Ava', avatar: 'A', state: 'idle' as const };

describe("a chat's workflow from any server JSON", () => {
  it('loads as a draft the drawer can show', () => {
    fc.assert(
      fc.property(json, (server) => {
        const draft = loadDraft(server as SessionWorkflow, {
          agents: [agent],
          humans: [{ id: 'me', name: 'Me' }],
          locale: 'en',
        });
        assertShape(
          draft,
          record({
            nodes: listOf(
              record({
                key: text,
                type: oneOf('AI', 'HUMAN_GATE'),
                label: text,
                description: text,
                agentKey: optional(text),
                targetUserIds: optional(listOf(text)),
                targetLabels: optional(listOf(text)),
                approvalTitle: optional(text),
              }),
            ),
            edges: listOf(record({ fromNodeKey: text, toNodeKey: text, instruction: text })),
            agentKeyMap: textMap,
          }),
        );
      }),
      { numRuns: 400, seed: 20261217 },
    );
  });
});
