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
import { connectionsOf, connectorService, providersOf, verifiedWho } from './connectorRules';

const json = serverJson(
  [
    'providers',
    'connections',
    'id',
    'label',
    'scope',
    'configured',
    'provider',
    'providerEmail',
    'providerUserId',
    'storageReady',
    'tokenCryptoReady',
    'tokenCryptoReason',
    'runtimeReady',
    'serviceReady',
  ],
  ['google', 'slack'],
);

describe('the connector lists take any server JSON to well-formed entries', () => {
  it('providers, connections, service flags and the verified account', () => {
    fc.assert(
      fc.property(json, json, fc.boolean(), (catalogue, list, failed) => {
        assertShape(
          providersOf(catalogue),
          listOf(record({ id: text, label: text, scope: text, configured: flag })),
        );
        assertShape(
          connectionsOf(list),
          listOf(
            record({
              provider: text,
              providerEmail: optional(text),
              providerUserId: optional(text),
            }),
          ),
        );
        assertShape(
          connectorService(catalogue, list, failed),
          record({
            storageReady: flag,
            tokenCryptoReady: flag,
            runtimeReady: flag,
            serviceReady: flag,
            tokenCryptoReason: optional(text),
          }),
        );
        assertShape(verifiedWho(catalogue), text);
      }),
      { numRuns: 400, seed: 20261217 },
    );
  });
});
