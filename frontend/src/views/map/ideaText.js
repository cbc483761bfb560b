// How an idea's text is shortened for the map's small surfaces: the hover
// preview, the tiles of a state's list and the time since its last change.

const PREVIEW_LIMIT = 200;
const TILE_LIMIT = 120;

/** Hover preview: whitespace runs collapsed, cut to 200 characters, "…" when the body was longer. */
export function previewBody(body) {
  const text = String(body ?? '');
  const flat = text.replace(/\s+/g, ' ').trim();
  if (!flat) return '';
  return text.length > PREVIEW_LIMIT ? `${flat.slice(0, PREVIEW_LIMIT)}…` : flat;
}

/** Tile excerpt: the trimmed body cut after 120 characters with "…" added. */
export function tileExcerpt(body) {
  const text = String(body ?? '').trim();
  return text.length > TILE_LIMIT ? `${text.slice(0, TILE_LIMIT)}…` : text;
}

/**
 * Time since `updatedAt` (ms): {key} of a dictionary text, {text} of "5m",
 * "3h", "2d", or the local date; null when the time is missing.
 */
export function timeSince(updatedAt, now = Date.now(), locale = undefined) {
  const at = Number(updatedAt);
  if (!updatedAt || !Number.isFinite(at) || at <= 0) return null;
  const ms = Math.max(0, now - at);
  const minute = 60_000;
  if (ms < minute) return { key: 'common.justNow' };
  if (ms < 60 * minute) return { text: `${Math.floor(ms / minute)}m` };
  if (ms < 24 * 60 * minute) return { text: `${Math.floor(ms / (60 * minute))}h` };
  if (ms < 7 * 24 * 60 * minute) return { text: `${Math.floor(ms / (24 * 60 * minute))}d` };
  return { text: new Date(at).toLocaleDateString(locale) };
}
