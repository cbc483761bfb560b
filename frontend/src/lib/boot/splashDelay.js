// The splash stays at least this long after navigation start, so a fast start does not flash.
export const SPLASH_MIN_MS = 1000;

export function splashWaitMs(sinceNavigationStartMs) {
  return Math.max(0, SPLASH_MIN_MS - sinceNavigationStartMs);
}
