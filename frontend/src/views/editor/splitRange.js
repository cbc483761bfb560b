// The live mode's split: the share of the width (in percent) given to the
// text pane, always within 20..80.

export const SPLIT_MIN = 20;
export const SPLIT_MAX = 80;
export const SPLIT_DEFAULT = 50;
const SPLIT_KEY_STEP = 2;

export function clampSplit(value) {
  return Math.min(SPLIT_MAX, Math.max(SPLIT_MIN, value));
}

// The split for a pointer at clientX over an area starting at `left` and `width` wide.
export function splitFromPointer(clientX, left, width) {
  if (!(width > 0)) return SPLIT_DEFAULT;
  return clampSplit(((clientX - left) / width) * 100);
}

// The split after a key on the divider, or null when the key does not move it.
export function splitForKey(split, key) {
  if (key === 'ArrowLeft') return clampSplit(split - SPLIT_KEY_STEP);
  if (key === 'ArrowRight') return clampSplit(split + SPLIT_KEY_STEP);
  if (key === 'Home') return SPLIT_DEFAULT;
  return null;
}
