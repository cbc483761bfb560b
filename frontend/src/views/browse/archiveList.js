// How the archive lists its ideas: newest archive first, filtered by the
// search text, each row with an excerpt and a short relative time.
import { normalizeQuery, matchesTitleOrBody } from './trashFilters.js';

const EXCERPT_LENGTH = 140;
const MINUTE_MS = 60000;
const HOUR_MS = 60 * MINUTE_MS;
const DAY_MS = 24 * HOUR_MS;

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

// { unit: 'now' } under a minute, { unit: 'm' | 'h' | 'd', value } under 7 days, else { unit: 'date' }.
export function relativeAge(time, now) {
  const age = now - time;
  if (age < MINUTE_MS) return { unit: 'now' };
  if (age < HOUR_MS) return { unit: 'm', value: Math.floor(age / MINUTE_MS) };
  if (age < DAY_MS) return { unit: 'h', value: Math.floor(age / HOUR_MS) };
  if (age < 7 * DAY_MS) return { unit: 'd', value: Math.floor(age / DAY_MS) };
  return { unit: 'date' };
}

// The states an idea may be moved back to: the map states, then the sink states
// that are no system state, each once, without its own, where the workflow allows the move.
export function moveTargets(idea, workflow) {
  const from = idea?.workflow_state_id ?? '';
  const candidates = [...workflow.mapStates, ...workflow.nonSystemStates.filter((state) => workflow.isSinkState(state))];
  const seen = new Set();
  return candidates.filter((state) => {
    if (seen.has(state.id) || state.id === from) return false;
    seen.add(state.id);
    return workflow.canTransitionTo(from, state.id);
  });
}
