// When the early-access card shows, and what the user decided about it. The first time a
// Settings view is created the moment is kept; the card shows from three days later until the
// user signs up or says "Maybe later".
import { readPreference, writePreference } from '../../lib/stores/preferences.js';

export const WAITLIST_FIRST_SEEN_KEY = 'lumeno-agent-waitlist-first-seen';
export const WAITLIST_STATE_KEY = 'lumeno-agent-waitlist-state';
export const WAITLIST_DELAY_MS = 3 * 86400000;

// Called once per Settings view: keeps the first moment and decides whether the card shows.
export function openWaitlistCard(now = Date.now()) {
  if (readPreference(WAITLIST_FIRST_SEEN_KEY) === null) writePreference(WAITLIST_FIRST_SEEN_KEY, String(now));
  if (readPreference(WAITLIST_STATE_KEY) !== null) return false;
  const stored = readPreference(WAITLIST_FIRST_SEEN_KEY);
  const firstSeen = stored === null ? 0 : Number(stored);
  if (stored !== null && (stored.trim() === '' || !Number.isFinite(firstSeen))) return false;
  return now - firstSeen >= WAITLIST_DELAY_MS;
}

export function rememberWaitlistDecision(decision) {
  writePreference(WAITLIST_STATE_KEY, decision);
}

// The page's own check before anything is sent; the application applies its stricter rule.
export function looksLikeEmail(text) {
  return String(text ?? '').includes('@');
}

