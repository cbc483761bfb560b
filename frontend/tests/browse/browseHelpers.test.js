import { describe, expect, test } from 'vitest';
import { filterTrashEntries, passesAgeFilter, TRASH_AGE_FILTERS } from '../../src/views/browse/trashFilters.js';
import { sortArchived, filterArchived, collapseExcerpt } from '../../src/views/browse/archiveList.js';
import { moveTargets } from '../../src/views/map/moveTargets.js';
import { matchTitleOrDescription, searchGroups } from '../../src/views/browse/searchResults.js';

const DAY = 86400000;
const NOW = 1_800_000_000_000;

describe('trash age filters', () => {
  test.each([
    ['all keeps an entry without a deletion time', 'all', undefined, true],
    ['day keeps exactly 24 hours', 'day', NOW - DAY, true],
    ['day drops 24 hours and a millisecond', 'day', NOW - DAY - 1, false],
    ['day drops an entry without a deletion time', 'day', null, false],
    ['week keeps 7 days', 'week', NOW - 7 * DAY, true],
    ['month drops 31 days', 'month', NOW - 31 * DAY, false],
    ['quarter keeps 90 days', 'quarter', NOW - 90 * DAY, true],
    ['year drops 366 days', 'year', NOW - 366 * DAY, false],
  ])('%s', (_label, key, deletedAt, passes) => {
    expect(passesAgeFilter({ deleted_at: deletedAt }, key, NOW)).toBe(passes);
  });

  test('the six keys in order', () => {
    expect(TRASH_AGE_FILTERS.map((f) => f.key)).toEqual(['all', 'day', 'week', 'month', 'quarter', 'year']);
  });
});

describe('trash filters together', () => {
  const entries = [
    { id: 'a', title: 'Alpha Plan', body: '', previous_workflow_state_id: 'wfstate_inbox', deleted_at: NOW - 1000 },
    { id: 'b', title: 'beta', body: 'hidden ALPHA note', previous_workflow_state_id: 'active', deleted_at: NOW - 10 * DAY },
    { id: 'c', title: 'gamma', body: null, previous_workflow_state_id: null, deleted_at: null },
  ];
  // slug "active" resolves to wfstate_active; other references stay as they are
  const resolveStateId = (ref) => (ref === 'active' ? 'wfstate_active' : ref);
  test.each([
    ['no filter', { query: '', stateFilter: 'all', ageFilter: 'all' }, ['a', 'b', 'c']],
    ['search matches title or body, any case', { query: '  ALPHA ', stateFilter: 'all', ageFilter: 'all' }, ['a', 'b']],
    ['state resolved from a slug', { query: '', stateFilter: 'wfstate_active', ageFilter: 'all' }, ['b']],
    ['state tab drops an entry without a former state', { query: '', stateFilter: 'wfstate_inbox', ageFilter: 'all' }, ['a']],
    ['age and search together', { query: 'alpha', stateFilter: 'all', ageFilter: 'week' }, ['a']],
    ['all three', { query: 'alpha', stateFilter: 'wfstate_active', ageFilter: 'day' }, []],
  ])('%s', (_label, filters, ids) => {
    expect(filterTrashEntries(entries, { ...filters, now: NOW, resolveStateId }).map((e) => e.id)).toEqual(ids);
  });
});

describe('archive list', () => {
  test('newest archive first, falling back to the update time', () => {
    const ideas = [
      { id: 'old', archived_at: 10 },
      { id: 'fallback', updated_at: 30 },
      { id: 'new', archived_at: 50, updated_at: 1 },
    ];
    expect(sortArchived(ideas).map((i) => i.id)).toEqual(['new', 'fallback', 'old']);
  });

  test('search over title and a body when the record has one', () => {
    const ideas = [{ id: 'x', title: 'Garden' }, { id: 'y', title: 'Other', body: 'in the GARDEN' }, { id: 'z', title: null }];
    expect(filterArchived(ideas, ' garden ').map((i) => i.id)).toEqual(['x', 'y']);
    expect(filterArchived(ideas, '   ').map((i) => i.id)).toEqual(['x', 'y', 'z']);
  });

  test.each([
    ['  a \n\n b\tc  ', 'a b c'],
    ['x'.repeat(140), 'x'.repeat(140)],
    ['x'.repeat(141), `${'x'.repeat(140)}…`],
    [null, ''],
  ])('excerpt of %j', (text, excerpt) => {
    expect(collapseExcerpt(text)).toBe(excerpt);
  });

  test('move targets: map states then non-system sinks, once each, without its own, where the workflow allows', () => {
    const states = [
      { id: 'inbox', roles: ['map_visible'] },
      { id: 'active', roles: ['map_visible'] },
      { id: 'archived', roles: ['sink'] },
      { id: 'shelf', roles: ['sink'] },
      { id: 'deleted', roles: ['system', 'sink'] },
    ];
    const allowed = new Set(['archived>active', 'archived>shelf', 'archived>deleted']);
    const workflow = {
      mapStates: states.filter((s) => s.roles.includes('map_visible')),
      nonSystemStates: states.filter((s) => !s.roles.includes('system')),
      isSinkState: (s) => s.roles.includes('sink'),
      canTransitionTo: (from, to) => from === to || allowed.has(`${from}>${to}`),
    };
    expect(moveTargets({ workflow_state_id: 'archived' }, workflow).map((s) => s.id)).toEqual(['active', 'shelf']);
  });
});

describe('search results', () => {
  test('todos and events match on title or description and keep the first eight', () => {
    const records = Array.from({ length: 10 }, (_, i) => ({ id: i, title: `Task ${i}` }));
    records.push({ id: 'd', title: 'x', description: 'a TASK inside' });
    expect(matchTitleOrDescription(records, 'task').map((r) => r.id)).toEqual([0, 1, 2, 3, 4, 5, 6, 7]);
    expect(matchTitleOrDescription(records, 'inside').map((r) => r.id)).toEqual(['d']);
    expect(matchTitleOrDescription([{ id: 1 }], 'a')).toEqual([]);
  });

  test('groups keep the fixed order and leave out empty ones', () => {
    const groups = searchGroups({ ideas: [], todos: [{ id: 1 }], events: [{ id: 2 }] });
    expect(groups.map((g) => [g.kind, g.labelKey])).toEqual([['todos', 'search.groupTodos'], ['events', 'search.groupCalendar']]);
    expect(searchGroups({ ideas: [], todos: [], events: [] })).toEqual([]);
  });
});
