import { describe, expect, it } from 'vitest';
import { compareManualOrder, sortManually } from '../src/lib/stores/manualOrder.js';
import { newestFirst, newestIdeas } from '../src/lib/stores/newestIdeas.js';

// A small deterministic generator, so that a failure can be run again.
function randomIdeas(count, seed, { orders = 5, times = 7 } = {}) {
  let state = seed;
  const next = (range) => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return state % range;
  };
  return Array.from({ length: count }, (_, i) => ({
    id: `idea_${next(1000)}_${i}`,
    sort_order: next(orders),
    updated_at: next(10) === 0 ? undefined : next(times),
  }));
}

const ascending = Array.from({ length: 40 }, (_, i) => ({ id: `idea_${i}`, sort_order: i, updated_at: 100 - i }));

describe('ideas in hand order and newest first', () => {
  it.each([
    ['no ideas', []],
    ['already in order', ascending],
    ['in order but for the last two', [...ascending.slice(0, -2), ascending[39], ascending[38]]],
    ['in reverse', [...ascending].reverse()],
    ['one sort order, times and ids deciding', randomIdeas(60, 7, { orders: 1 })],
    ['many ties', randomIdeas(300, 11)],
  ])('sortManually gives what sorting does: %s', (_, ideas) => {
    const sorted = sortManually(ideas);
    expect(sorted).toEqual([...ideas].sort(compareManualOrder));
    expect(sorted).not.toBe(ideas);
  });

  it.each([
    ['no ideas', [], 50],
    ['fewer than asked for', randomIdeas(12, 3), 50],
    ['all equally new', ascending.map((idea) => ({ ...idea, updated_at: 5 })), 10],
    ['many ties and missing times', randomIdeas(500, 5, { times: 20 }), 50],
    ['oldest first', ascending, 7],
    ['none asked for', ascending, 0],
  ])('newestIdeas gives the first of a stable sort by newestFirst: %s', (_, ideas, count) => {
    expect(newestIdeas(ideas, count)).toEqual([...ideas].sort(newestFirst).slice(0, count));
  });
});
