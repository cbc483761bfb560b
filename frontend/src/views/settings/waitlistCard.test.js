// @vitest-environment jsdom (the card keeps its state in local storage)
import { beforeEach, describe, expect, test } from 'vitest';
import {
  WAITLIST_FIRST_SEEN_KEY,
  WAITLIST_STATE_KEY,
  looksLikeEmail,
  openWaitlistCard,
  rememberWaitlistDecision,
} from './waitlistCard.js';

const DAY = 86400000;
const T0 = 1_780_000_000_000;

beforeEach(() => localStorage.clear());

describe('the waitlist card', () => {
  test('the first view keeps its moment and later views never change it', () => {
    expect(openWaitlistCard(T0)).toBe(false);
    expect(localStorage.getItem(WAITLIST_FIRST_SEEN_KEY)).toBe(String(T0));
    openWaitlistCard(T0 + 5 * DAY);
    expect(localStorage.getItem(WAITLIST_FIRST_SEEN_KEY)).toBe(String(T0));
  });

  test.each([
    ['the first day', 10 * 60000, false],
    ['three days minus a minute', 3 * DAY - 60000, false],
    ['exactly three days', 3 * DAY, true],
    ['a month later', 30 * DAY, true],
  ])('%s after the first view', (_label, later, shown) => {
    openWaitlistCard(T0);
    expect(openWaitlistCard(T0 + later)).toBe(shown);
  });

  test.each(['registered', 'dismissed'])('never shows again once %s', (decision) => {
    openWaitlistCard(T0);
    rememberWaitlistDecision(decision);
    expect(localStorage.getItem(WAITLIST_STATE_KEY)).toBe(decision);
    expect(openWaitlistCard(T0 + 10 * DAY)).toBe(false);
  });

  test.each([['not a number'], ['']])('a stored moment %j keeps the card hidden', (stored) => {
    localStorage.setItem(WAITLIST_FIRST_SEEN_KEY, stored);
    expect(openWaitlistCard(T0 + 100 * DAY)).toBe(false);
    expect(localStorage.getItem(WAITLIST_FIRST_SEEN_KEY)).toBe(stored);
  });
});

describe('the e-mail check', () => {
  test.each([
    ['a@b.c', true],
    ['  me@example.org ', true],
    ['me.example.org', false],
    ['', false],
  ])('%j looks like an address: %s', (text, expected) => {
    expect(looksLikeEmail(text)).toBe(expected);
  });
});
