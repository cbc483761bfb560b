// The ideas a state's list shows: newest change first, filtered by the
// search text over title and body.
import { newestFirst } from '../../lib/stores/newestIdeas.js';

export function statusListIdeas(ideas, query) {
  const needle = String(query ?? '').trim().toLowerCase();
  const sorted = [...ideas].sort(newestFirst);
  if (!needle) return sorted;
  return sorted.filter(
    (idea) =>
      String(idea.title ?? '').toLowerCase().includes(needle) || String(idea.body ?? '').toLowerCase().includes(needle),
  );
}
