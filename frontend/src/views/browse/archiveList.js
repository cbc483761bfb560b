// How the archive lists its ideas: newest archive first, filtered by the
// search text, each row with an excerpt.
import { normalizeQuery, matchesTitleOrBody } from './trashFilters.js';

const EXCERPT_LENGTH = 140;

export const archiveTime = (idea) => idea.archived_at ?? idea.updated_at ?? 0;

export function sortArchived(ideas) {
  return [...(ideas ?? [])].sort((a, b) => archiveTime(b) - archiveTime(a));
}

export function filterArchived(ideas, query) {
  const needle = normalizeQuery(query);
  return (ideas ?? []).filter((idea) => matchesTitleOrBody(idea, needle));
}

// Whitespace runs collapsed, trimmed, and cut to `limit` characters plus "…" when longer.
export function collapseExcerpt(text, limit = EXCERPT_LENGTH) {
  const flat = (text ?? '').replace(/\s+/g, ' ').trim();
  return flat.length > limit ? `${flat.slice(0, limit)}…` : flat;
}

