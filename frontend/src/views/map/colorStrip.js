// The colour strip and preset swatches of the state dialog: a colour for a
// slider position, and the position of a colour on the strip.

export const STRIP_STOPS = [
  '#e0524d', '#e87d3e', '#ef9f2e', '#e3c133', '#a6c23c', '#5fb85f', '#36b083', '#2bb0a6',
  '#2ba7c4', '#3f9fd6', '#527fd8', '#6f6fd6', '#9a6fd0', '#c163b8', '#d96fa3', '#db6f86',
  '#c193a6', '#eceae6', '#c7ccd2', '#9aa1ad', '#6c7689', '#474e5b', '#2b303a',
];

export const PRESET_COLORS = [
  '#e0524d', '#e87d3e', '#e3c133', '#5fb85f', '#2bb0c4',
  '#527fd8', '#9a6fd0', '#d96fa3', '#6c7689', '#2b303a',
];

export const SLIDER_MAX = 1000;
const SEGMENTS = STRIP_STOPS.length - 1;
const SNAP_DISTANCE = 0.012;

/** Reads "#rgb", "#rrggbb" (the # optional) as channels; anything else is black. */
export function parseHex(value) {
  const text = String(value ?? '').trim().replace(/^#/, '');
  let hex = null;
  if (/^[0-9a-fA-F]{6}$/.test(text)) hex = text;
  else if (/^[0-9a-fA-F]{3}$/.test(text)) hex = text.split('').map((c) => c + c).join('');
  if (!hex) return [0, 0, 0];
  return [0, 2, 4].map((i) => parseInt(hex.slice(i, i + 2), 16));
}

function toHex(channels) {
  return `#${channels
    .map((c) => Math.min(255, Math.max(0, Math.round(c))).toString(16).padStart(2, '0'))
    .join('')}`;
}

const STOP_CHANNELS = STRIP_STOPS.map(parseHex);

/** The strip's colour at position p (0..1). */
export function stripColorAt(p) {
  const pos = Number.isFinite(Number(p)) && p !== null && p !== '' ? Math.min(1, Math.max(0, Number(p))) : 0;
  const i = pos * SEGMENTS;
  // The last segment ends at the last stop; a whole part of 22 belongs to it.
  const s = Math.min(SEGMENTS - 1, Math.floor(i));
  const f = i - s;
  const a = STOP_CHANNELS[s];
  const b = STOP_CHANNELS[s + 1];
  return toHex(a.map((c, k) => c + (b[k] - c) * f));
}

/** Position (0..1) of the point of the strip nearest to the colour in RGB space. */
export function stripPositionOf(color) {
  const c = parseHex(color);
  let best = { d: Infinity, pos: 0 };
  for (let i = 0; i < SEGMENTS; i += 1) {
    const a = STOP_CHANNELS[i];
    const b = STOP_CHANNELS[i + 1];
    const ab = a.map((v, k) => b[k] - v);
    const len2 = ab.reduce((s, v) => s + v * v, 0);
    let t = len2 === 0 ? 0 : ab.reduce((s, v, k) => s + v * (c[k] - a[k]), 0) / len2;
    t = Math.min(1, Math.max(0, t));
    const d = a.reduce((s, v, k) => s + (v + ab[k] * t - c[k]) ** 2, 0);
    if (d < best.d) best = { d, pos: (i + t) / SEGMENTS };
  }
  return best.pos;
}

export function sliderValueOf(color) {
  return Math.round(SLIDER_MAX * stripPositionOf(color));
}

/** Slider moved to v: the snapped position, its colour and the slider value to show. */
export function sliderPick(v) {
  let p = Number(v) / SLIDER_MAX;
  if (!Number.isFinite(p)) p = 0;
  p = Math.min(1, Math.max(0, p));
  const nearest = Math.round(p * SEGMENTS) / SEGMENTS;
  if (Math.abs(p - nearest) <= SNAP_DISTANCE) p = nearest;
  return { position: p, color: stripColorAt(p), slider: Math.round(SLIDER_MAX * p) };
}

export function isPresetColor(color) {
  const c = String(color ?? '').toLowerCase();
  return PRESET_COLORS.includes(c);
}
