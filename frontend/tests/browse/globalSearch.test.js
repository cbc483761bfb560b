import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { createGlobalSearch } from '../../src/views/browse/globalSearch.svelte.js';

function deferred() {
  let resolve;
  const promise = new Promise((r) => { resolve = r; });
  return { promise, resolve };
}

function sources(overrides = {}) {
  return {
    searchIdeas: vi.fn(async () => [{ id: 'i1', title: 'Idea' }]),
    listTodos: vi.fn(async () => [{ id: 't1', title: 'Buy Milk' }, { id: 't2', title: 'other' }]),
    listEvents: vi.fn(async () => [{ id: 'e1', title: 'MILK run' }]),
    ...overrides,
  };
}

describe('top bar search', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  test('three quick keys run one search 250 ms after the last, lower-cased', async () => {
    const src = sources();
    const search = createGlobalSearch(src);
    search.input('M');
    await vi.advanceTimersByTimeAsync(200);
    search.input('Mi');
    await vi.advanceTimersByTimeAsync(200);
    search.input('MiLk');
    await vi.advanceTimersByTimeAsync(249);
    expect(src.searchIdeas).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(src.searchIdeas).toHaveBeenCalledTimes(1);
    expect(src.searchIdeas).toHaveBeenCalledWith('milk', 8);
    expect(search.open).toBe(true);
    expect(search.results.todos.map((t) => t.id)).toEqual(['t1']);
    expect(search.results.events.map((e) => e.id)).toEqual(['e1']);
  });

  test('Enter runs at once and no second search follows from the timer', async () => {
    const src = sources();
    const search = createGlobalSearch(src);
    search.input('idea');
    await search.submit();
    await vi.advanceTimersByTimeAsync(1000);
    expect(src.searchIdeas).toHaveBeenCalledTimes(1);
  });

  test('a failing group gives no hits and the others still show', async () => {
    const src = sources({ searchIdeas: vi.fn(async () => { throw new Error('boom'); }) });
    const search = createGlobalSearch(src);
    search.input('milk');
    await search.submit();
    expect(search.results.ideas).toEqual([]);
    expect(search.results.todos).toHaveLength(1);
    expect(search.open).toBe(true);
  });

  test('a stale reply is dropped and loading belongs to the newest search', async () => {
    const slow = deferred();
    const calls = [];
    const src = sources({
      searchIdeas: vi.fn((query) => { calls.push(query); return calls.length === 1 ? slow.promise : Promise.resolve([{ id: 'new' }]); }),
    });
    const search = createGlobalSearch(src);
    search.input('first');
    const first = search.submit();
    search.input('second');
    await search.submit();
    expect(search.results.ideas.map((i) => i.id)).toEqual(['new']);
    slow.resolve([{ id: 'old' }]);
    await first;
    expect(search.results.ideas.map((i) => i.id)).toEqual(['new']);
    expect(search.loading).toBe(false);
  });

  test('blank text clears and closes; a reply still in flight does not reopen the panel', async () => {
    const slow = deferred();
    const search = createGlobalSearch(sources({ searchIdeas: () => slow.promise }));
    search.input('x');
    const pending = search.submit();
    expect(search.loading).toBe(true);
    search.clear();
    slow.resolve([{ id: 'late' }]);
    await pending;
    expect(search.open).toBe(false);
    expect(search.loading).toBe(false);
    expect(search.text).toBe('');
    search.input('   ');
    await search.submit();
    expect(search.open).toBe(false);
  });

  test('Escape closes and keeps the text; focus reopens only with hits', async () => {
    const search = createGlobalSearch(sources());
    search.input('milk');
    await search.submit();
    search.focus();
    expect(search.open).toBe(true);
    search.close();
    expect(search.open).toBe(false);
    expect(search.text).toBe('milk');
    search.focus();
    expect(search.open).toBe(false);
    await search.submit();
    search.close();
    search.focus();
    expect(search.open).toBe(false);
  });
});
