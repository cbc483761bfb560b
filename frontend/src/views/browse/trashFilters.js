// The trash list's three filters (search text, former state, age of deletion),
// applied together.

const DAY_MS = 86400000;

export const TRASH_AGE_FILTERS = [
  { key: 'all', spanMs: null },
  { key: 'day', spanMs: DAY_MS },
  { key: 'week', spanMs: 7 * DAY_MS },
  { key: 'month', spanMs: 30 * DAY_MS },
  { key: 'quarter', spanMs: 90 * DAY_MS },
  { key: 'year', spanMs: 365 * DAY_MS },
];

const SPANS = new Map(TRASH_AGE_FILTERS.map((filter) => [filter.key, filter.spanMs]));

export function normalizeQuery(text) {
  return (text ?? '').trim().toLowerCase();
}

// `query` is already normalised; an empty one lets every entry pass.
export function matchesTitleOrBody(entry, query) {
  if (!query) return true;
  return (
    (entry.title ?? '').toLowerCase().includes(query) ||
    (entry.body ?? '').toLowerCase().includes(query)
  );
}

export function passesAgeFilter(entry, key, now) {
  const span = SPANS.get(key);
  if (span === null || span === undefined) return true;
  const deletedAt = entry.deleted_at;
  if (deletedAt === null || deletedAt === undefined) return false;
  return now - deletedAt <= span;
}

// `stateFilter` is "all" or a state id; `resolveStateId` maps an id or slug to the state id.
export function passesStateFilter(entry, stateFilter, resolveStateId) {
  if (stateFilter === 'all') return true;
  const previous = entry.previous_workflow_state_id;
  if (!previous) return false;
  return resolveStateId(previous) === stateFilter;
}

export function filterTrashEntries(entries, { query, stateFilter, ageFilter, now, resolveStateId }) {
  const needle = normalizeQuery(query);
  return (entries ?? []).filter(
    (entry) =>
      matchesTitleOrBody(entry, needle) &&
      passesStateFilter(entry, stateFilter, resolveStateId) &&
      passesAgeFilter(entry, ageFilter, now),
  );
}
