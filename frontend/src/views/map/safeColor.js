// Colours come from stored workflow states and end up in inline styles, so only
// a plain hex colour is ever used; anything else gives the neutral state colour.

export const FALLBACK_STATE_COLOR = '#6c7689';

const HEX_COLOR = /^#(?:[0-9a-fA-F]{3}|[0-9a-fA-F]{6}|[0-9a-fA-F]{8})$/;

export function isSafeColor(value) {
  return typeof value === 'string' && HEX_COLOR.test(value);
}

export function safeColor(value) {
  return isSafeColor(value) ? value : FALLBACK_STATE_COLOR;
}
