import { describe, expect, it } from 'vitest';
import { initialView, revealShift } from '../../src/views/map/mapViewState.js';
import { computeWorld } from '../../src/views/map/geometry.js';

// Where the boxes' bounding box lands on screen for a view.
function boxesOnScreen(view, world) {
  const left = view.pan.x + world.offsetX * view.scale;
  const top = view.pan.y + world.offsetY * view.scale;
  return { left, top, right: left + world.bbox.width * view.scale, bottom: top + world.bbox.height * view.scale };
}

describe('revealShift', () => {
  it.each([
    ['already whole', 10, 300, 400, 0],
    ['cut at the start, fits', -40, 300, 400, 56],
    ['cut at the end, fits', 120, 420, 400, -36],
    ['fits with less than two margins to spare: centred', -5, 395, 400, 5],
    ['longer than the view: starts at the first box', -120, 500, 400, 136],
    ['longer than the view, first box inside: still starts there', 40, 500, 400, -24],
  ])('%s', (_name, start, end, size, shift) => {
    expect(revealShift(start, end, size)).toBeCloseTo(shift, 9);
  });
});

describe('the opening view without a stored one', () => {
  // The six default boxes: 220 × 160 each, a cross of three rows around the active state.
  const bbox = { minX: 80, minY: 40, maxX: 820, maxY: 760, width: 740, height: 720 };
  const world = computeWorld(bbox, { x: 450, y: 400 });

  it('keeps the centroid at the centre when every box already shows', () => {
    const viewport = { width: 1018, height: 900 };
    const view = initialView(null, 0.85, world, viewport);
    expect(view.scale).toBe(0.85);
    expect(view.pan.x + (world.width / 2) * 0.85).toBeCloseTo(viewport.width / 2, 9);
    expect(view.pan.y + (world.height / 2) * 0.85).toBeCloseTo(viewport.height / 2, 9);
  });

  it('starts at the left-most and top-most box when the boxes are larger than a small canvas', () => {
    const viewport = { width: 552, height: 471 };
    const view = initialView(null, 0.85, world, viewport);
    const shown = boxesOnScreen(view, world);
    expect(shown.left).toBeCloseTo(16, 9);
    expect(shown.top).toBeCloseTo(16, 9);
  });

  it('moves lopsided boxes that fit fully into view', () => {
    // One far box to the right pulls the centroid away from the bounding box's centre.
    const lopsided = computeWorld({ minX: 0, minY: 0, maxX: 900, maxY: 200, width: 900, height: 200 }, { x: 200, y: 100 });
    const viewport = { width: 1000, height: 600 };
    const shown = boxesOnScreen(initialView(null, 0.85, lopsided, viewport), lopsided);
    expect(shown.left).toBeGreaterThanOrEqual(0);
    expect(shown.right).toBeLessThanOrEqual(viewport.width);
  });

  it('leaves a stored view where it was', () => {
    const view = initialView({ scale: 1, panX: -700, panY: -650 }, 0.85, world, { width: 552, height: 471 });
    expect(view).toEqual({ scale: 1, pan: { x: -700, y: -650 } });
  });
});
