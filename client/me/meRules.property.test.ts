import fc from 'fast-check';
import { describe, it } from 'vitest';
import { assertShape, count, oneOf, record, serverJson } from '../core/testing/serverJson';
import { connectorFigures } from './meRules';

const json = serverJson([
  'providers',
  'configured',
  'runtimeReady',
  'storageReady',
  'tokenCryptoReady',
]);

describe('the connector figures from any server JSON', () => {
  it('are counts and a known runtime state', () => {
    fc.assert(
      fc.property(json, (catalogue) => {
        assertShape(
          connectorFigures(catalogue),
          record({
            total: count,
            configured: count,
            runtime: oneOf('unknown', 'ready', 'not-ready'),
          }),
        );
      }),
      { numRuns: 300, seed: 20261217 },
    );
  });
});
