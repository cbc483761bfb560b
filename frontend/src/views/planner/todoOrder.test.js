import { describe, expect, test } from 'vitest';
import { reorderIds } from './todoOrder.js';

const five = ['1', '2', '3', '4', '5'];

describe('reorderIds', () => {
  test.each([
    ['the first onto the third', '1', '3', ['2', '3', '1', '4', '5']],
    ['the last onto the second', '5', '2', ['1', '5', '2', '3', '4']],
    ['onto itself', '3', '3', five],
    ['the second onto the first', '2', '1', ['2', '1', '3', '4', '5']],
    ['the first onto the last', '1', '5', ['2', '3', '4', '5', '1']],
    ['an unknown target', '2', 'x', five],
  ])('%s', (_label, dragged, target, expected) => {
    expect(reorderIds(five, dragged, target)).toEqual(expected);
  });

  test('leaves the given list untouched', () => {
    const ids = [...five];
    reorderIds(ids, '1', '3');
    expect(ids).toEqual(five);
  });
});
