import { describe, expect, it } from 'vitest';
import { cleanTextList } from './values';

describe('cleanTextList', () => {
  it.each([
    [
      [' a ', '', '  ', 'b'],
      ['a', 'b'],
    ],
    [
      [1, true, null, { x: 1 }, ['n'], 'c'],
      ['1', 'true', 'c'],
    ],
    ['not a list', []],
    [{ 0: 'a' }, []],
    [undefined, []],
  ])('%j gives %j', (input, expected) => {
    expect(cleanTextList(input)).toEqual(expected);
  });
});
