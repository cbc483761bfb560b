// MapViewport: the last map view (scale and pan), kept in memory for the page's
// life and in session storage so a reload in the same window restores it. The
// default view (scale 0.85, pan near 0) counts as no view and is never stored.

import { DEFAULT_SCALE } from './navigatorMath.js';

export const VIEWPORT_STORAGE_KEY = 'lumeno_map_viewport';
export const VIEWPORT_VERSION = 3;

let remembered = null;

export function isNoView(view) {
  return (
    Math.abs(view.scale - DEFAULT_SCALE) <= 0.001 &&
    Math.abs(view.panX) <= 4 &&
    Math.abs(view.panY) <= 4
  );
}

const num = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : null);

/** A stored record as a view, or null when it is unusable or the default view. */
export function parseViewport(text) {
  let record;
  try {
    record = JSON.parse(text);
  } catch {
    return null;
  }
  if (!record || typeof record !== 'object') return null;
  if (record.version !== VIEWPORT_VERSION) return null;
  const scale = num(record.scale);
  if (scale === null) return null;
  const view = { scale, panX: num(record.panX) ?? 0, panY: num(record.panY) ?? 0 };
  return isNoView(view) ? null : view;
}

export function loadViewport(storage = globalThis.sessionStorage) {
  if (remembered) return { ...remembered };
  try {
    const text = storage?.getItem(VIEWPORT_STORAGE_KEY);
    return text == null ? null : parseViewport(text);
  } catch {
    return null;
  }
}

export function saveViewport(view, storage = globalThis.sessionStorage) {
  if (!view || !Number.isFinite(view.scale) || isNoView(view)) return;
  remembered = { scale: view.scale, panX: view.panX, panY: view.panY };
  try {
    storage?.setItem(
      VIEWPORT_STORAGE_KEY,
      JSON.stringify({ version: VIEWPORT_VERSION, scale: view.scale, panX: view.panX, panY: view.panY }),
    );
  } catch {
    // Storage full or unavailable: the view is still remembered for this page.
  }
}

/** For tests: forget the in-memory copy. */
export function forgetViewport() {
  remembered = null;
}
