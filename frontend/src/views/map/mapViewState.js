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

// Room kept between the boxes and the canvas edge when the first view is nudged.
export const OPENING_MARGIN = 16;

/**
 * How far to move a span of boxes [start, end] (screen px along one axis) so it shows whole in a
 * view of the given size: not at all when it already does, in from the edge it crosses when it
 * fits, and onto its start (the left-most or top-most box) when it is longer than the view.
 */
export function revealShift(start, end, size, margin = OPENING_MARGIN) {
  const length = end - start;
  if (length > size) return margin - start;
  if (start >= 0 && end <= size) return 0;
  const room = Math.min(margin, (size - length) / 2);
  return start < 0 ? room - start : size - room - end;
}

/**
 * The first view: the stored one (scale clamped, pan as stored) or the centroid centred at the
 * current scale. A centred view that would cut a box off at the canvas edge (a small window, or
 * boxes lopsided about their centroid) is moved until the boxes show whole, or, where they are
 * longer than the canvas, until the view starts at the first of them.
 */
export function initialView(stored, currentScale, world, viewport) {
  if (stored) return clampView(stored, world, viewport);
  const { scale } = clampView({ scale: currentScale, panX: 0, panY: 0 }, world, viewport);
  const centred = centerOn(world.width / 2, world.height / 2, scale, viewport);
  const left = centred.x + world.offsetX * scale;
  const top = centred.y + world.offsetY * scale;
  const pan = {
    x: centred.x + revealShift(left, left + world.bbox.width * scale, viewport.width),
    y: centred.y + revealShift(top, top + world.bbox.height * scale, viewport.height),
  };
  return { scale, pan: clampPan(pan, world, scale, viewport) };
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
