// Where the first view of the map is placed, and how a view follows a
// resize of the canvas: pure helpers around the navigator maths.

import { centerOn, clampPan, clampScale, scaleBounds, zoomAbout } from './navigatorMath.js';

/** A scale clamped into its bounds; the pan zooms about the viewport's centre when the clamp changed it. */
export function clampView(view, world, viewport) {
  const scale = clampScale(view.scale, scaleBounds(viewport, world));
  let pan = { x: view.panX, y: view.panY };
  if (scale !== view.scale) pan = zoomAbout(pan, view.scale, scale, viewport.width / 2, viewport.height / 2);
  return { scale, pan };
}

/** The first view: the stored one (scale clamped, pan as stored) or the centroid centred at the current scale. */
export function initialView(stored, currentScale, world, viewport) {
  if (stored) return clampView(stored, world, viewport);
  const { scale } = clampView({ scale: currentScale, panX: 0, panY: 0 }, world, viewport);
  const pan = clampPan(centerOn(world.width / 2, world.height / 2, scale, viewport), world, scale, viewport);
  return { scale, pan };
}

/** The view after the canvas changed size: the world point at the old centre moves to the new centre. */
export function resizedView(view, world, before, after) {
  const wx = (before.width / 2 - view.panX) / view.scale;
  const wy = (before.height / 2 - view.panY) / view.scale;
  const scale = clampScale(view.scale, scaleBounds(after, world));
  const pan = clampPan(centerOn(wx, wy, scale, after), world, scale, after);
  return { scale, pan };
}

/**
 * How much the layout layer moved inside the world when the world was
 * recomputed; taking it off the pan keeps the boxes where they were on screen.
 */
export function worldShift(before, after, scale) {
  return {
    x: (after.offsetX - before.offsetX + (before.bbox.minX - after.bbox.minX)) * scale,
    y: (after.offsetY - before.offsetY + (before.bbox.minY - after.bbox.minY)) * scale,
  };
}
