// The top bar search's results: at most eight hits per group, shown as the
// non-empty groups in a fixed order.
import { normalizeQuery } from './trashFilters.js';

export const SEARCH_LIMIT = 8;
export const SEARCH_DEBOUNCE_MS = 250;

export const EMPTY_RESULTS = Object.freeze({ ideas: [], todos: [], events: [] });

export { normalizeQuery };

// `query` is already normalised.
export function matchTitleOrDescription(records, query, limit = SEARCH_LIMIT) {
  return (records ?? [])
    .filter(
      (record) =>
        (record.title ?? '').toLowerCase().includes(query) ||
        (record.description ?? '').toLowerCase().includes(query),
    )
    .slice(0, limit);
}

const GROUPS = [
  { kind: 'ideas', labelKey: 'search.groupIdeas' },
  { kind: 'todos', labelKey: 'search.groupTodos' },
  { kind: 'events', labelKey: 'search.groupCalendar' },
];

export function searchGroups(results) {
  return GROUPS.map((group) => ({ ...group, items: results[group.kind] ?? [] })).filter(
    (group) => group.items.length > 0,
  );
}
