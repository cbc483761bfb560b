import { describe, expect, it } from 'vitest';
import {
  clampPanAxis,
  clampScale,
  flingVelocity,
  inertiaStep,
  keyDirection,
  keySpeedFactor,
  keyStep,
  minimapDragPan,
  minimapScale,
  minimapViewRect,
  panKeyOf,
  scaleBounds,
  zoomAbout,
} from '../../src/views/map/navigatorMath.js';

describe('scale bounds', () => {
  it.each([
    ['small viewport: floor 0.4', { width: 800, height: 600 }, { width: 2400, height: 1800 }, 0.4],
    ['wide viewport: world must cover it', { width: 1600, height: 600 }, { width: 2400, height: 1800 }, 1600 / 2400],
    ['tall viewport', { width: 800, height: 1500 }, { width: 2400, height: 1800 }, 1500 / 1800],
    ['unknown sizes', { width: 0, height: 0 }, { width: 2400, height: 1800 }, 0.4],
  ])('%s', (_l, viewport, world, min) => {
    expect(scaleBounds(viewport, world)).toEqual({ min, max: 1.6 });
  });

  it.each([
    [0.2, { min: 0.4, max: 1.6 }, 0.4],
    [2, { min: 0.4, max: 1.6 }, 1.6],
    [1, { min: 0.4, max: 1.6 }, 1],
    ['upper bound wins when the bounds cross', { min: 2, max: 1.6 }, 1.6],
  ].map((r) => (typeof r[0] === 'string' ? [1, r[1], r[2]] : r)))('clamp %s into %o', (s, b, want) => {
    expect(clampScale(s, b)).toBe(want);
  });
});

describe('zoom about a point', () => {
  it.each([
    [{ x: 0, y: 0 }, 1, 2, 100, 100, { x: -100, y: -100 }],
    [{ x: -50, y: 20 }, 0.85, 0.9, 400, 300],
    [{ x: 10, y: 10 }, 1.6, 0.4, 0, 0],
  ])('pan %o from %f to %f about (%f, %f) keeps the world point', (pan, s0, s1, cx, cy, want) => {
    const next = zoomAbout(pan, s0, s1, cx, cy);
    const before = { x: (cx - pan.x) / s0, y: (cy - pan.y) / s0 };
    const after = { x: (cx - next.x) / s1, y: (cy - next.y) / s1 };
    expect(after.x).toBeCloseTo(before.x, 9);
    expect(after.y).toBeCloseTo(before.y, 9);
    if (want) expect(next).toEqual(want);
  });
});

describe('pan clamp', () => {
  it.each([
    ['world smaller than view: centred', 0, 1000, 0.5, 800, 150],
    ['exactly 64 px to spare: centred', 0, 736, 1, 800, 32],
    ['too far right', 200, 2400, 1, 800, 32],
    ['too far left', -5000, 2400, 1, 800, 800 - 2400 - 32],
    ['inside the range', -700, 2400, 1, 800, -700],
  ])('%s', (_l, pan, world, scale, view, want) => {
    expect(clampPanAxis(pan, world, scale, view)).toBe(want);
  });
});

describe('fling velocity', () => {
  const steady = (n, step, dx) => Array.from({ length: n }, (_, i) => ({ x: i * dx, y: 0, t: 1000 + i * step }));
  it.each([
    ['steady 1 px/ms', steady(11, 10, 10), 1100, 1000],
    ['one sample', [{ x: 0, y: 0, t: 1000 }], 1000, 0],
    ['stopped more than 100 ms before release', steady(11, 10, 10), 1210, 0],
    ['samples closer than 4 ms are skipped', [{ x: 0, y: 0, t: 1000 }, { x: 50, y: 0, t: 1002 }], 1002, 0],
  ])('%s', (_l, samples, now, vx) => {
    expect(flingVelocity(samples, now).x).toBeCloseTo(vx, 6);
  });

  it('weights later pairs more', () => {
    const samples = [
      { x: 0, y: 0, t: 1000 },
      { x: 10, y: 0, t: 1050 }, // 200 px/s, weight 50
      { x: 60, y: 0, t: 1100 }, // 1000 px/s, weight 100
    ];
    expect(flingVelocity(samples, 1100).x).toBeCloseTo((200 * 50 + 1000 * 100) / 150, 6);
  });
});

describe('inertia', () => {
  const free = (p) => p;
  it('moves, decays and keeps going while fast', () => {
    const step = inertiaStep({ x: 0, y: 0 }, { x: 600, y: 0 }, 1 / 60, free);
    expect(step.pan.x).toBeCloseTo(10, 9);
    expect(step.velocity.x).toBeCloseTo(600 * 0.92, 9);
    expect(step.done).toBe(false);
  });
  it('caps dt at 50 ms', () => {
    const step = inertiaStep({ x: 0, y: 0 }, { x: 1000, y: 0 }, 1, free);
    expect(step.pan.x).toBeCloseTo(50, 9);
    expect(step.velocity.x).toBeCloseTo(1000 * 0.92 ** 3, 9);
  });
  it('stops an axis at the clamp', () => {
    const step = inertiaStep({ x: 0, y: 0 }, { x: 600, y: 600 }, 1 / 60, (p) => ({ x: Math.min(p.x, 5), y: p.y }));
    expect(step.pan).toEqual({ x: 5, y: 10 });
    expect(step.velocity.x).toBe(0);
  });
  it.each([
    ['slow', { x: 17, y: 0 }, true],
    ['fast', { x: 30, y: 0 }, false],
  ])('stops when %s', (_l, v, done) => {
    expect(inertiaStep({ x: 0, y: 0 }, v, 1 / 60, free).done).toBe(done);
  });
  it('stops when pinned at the edge below 1 px per frame', () => {
    expect(inertiaStep({ x: 5, y: 0 }, { x: 0, y: 50 }, 1 / 60, () => ({ x: 5, y: 0 })).done).toBe(true);
  });
});

describe('keyboard panning', () => {
  it.each([
    [['w'], { x: 0, y: 1 }],
    [['a'], { x: 1, y: 0 }],
    [['s'], { x: 0, y: -1 }],
    [['d'], { x: -1, y: 0 }],
    [['w', 'd'], { x: -Math.SQRT1_2, y: Math.SQRT1_2 }],
    [['a', 'd'], { x: 0, y: 0 }],
  ])('%o moves the world %o', (keys, want) => {
    const d = keyDirection(new Set(keys));
    expect(d.x).toBeCloseTo(want.x, 9);
    expect(d.y).toBeCloseTo(want.y, 9);
  });

  it('moves diagonally at the speed of one key', () => {
    const one = keyStep(keyDirection(new Set(['w'])), 1, 500);
    const two = keyStep(keyDirection(new Set(['w', 'd'])), 1, 500);
    expect(Math.hypot(two.x, two.y)).toBeCloseTo(Math.hypot(one.x, one.y), 9);
    expect(Math.hypot(one.x, one.y)).toBeCloseTo(4, 9);
  });

  it.each([
    [0, 0.35],
    [80, 0.35 + 0.65 * 0.75],
    [160, 1],
    [1000, 1],
  ])('ramp at %i ms', (t, want) => {
    expect(keySpeedFactor(t)).toBeCloseTo(want, 9);
  });

  it.each([
    ['W', 'w'], ['ArrowUp', 'w'], ['arrowleft', 'a'], ['ArrowDown', 's'], ['ArrowRight', 'd'], ['D', 'd'], ['e', null],
  ])('%s is %s', (key, want) => {
    expect(panKeyOf(key)).toBe(want);
  });
});

describe('minimap', () => {
  const world = { width: 2400, height: 1800 };
  it('fits 160 × 100', () => {
    expect(minimapScale(world)).toBeCloseTo(100 / 1800, 9);
    expect(minimapScale({ width: 3200, height: 1000 })).toBeCloseTo(0.05, 9);
  });
  it.each([
    ['plain', { x: -600, y: -450 }, 1, { width: 800, height: 600 },
      { x: 600 / 18, y: 450 / 18, width: 800 / 18, height: 600 / 18 }],
    ['widened to 12 × 8 about its centre', { x: -1200, y: -900 }, 1.6, { width: 100, height: 50 },
      { x: 750 / 18 + 100 / 1.6 / 36 - 6, y: 562.5 / 18 + 50 / 1.6 / 36 - 4, width: 12, height: 8 }],
    ['clipped with 1 px padding', { x: 32, y: 32 }, 0.4, { width: 2000, height: 1000 },
      { x: 1, y: 1, width: 2400 / 18 - 2, height: 98 }],
  ])('view rectangle: %s', (_l, pan, scale, viewport, want) => {
    const r = minimapViewRect(pan, scale, viewport, world);
    for (const k of ['x', 'y', 'width', 'height']) expect(r[k]).toBeCloseTo(want[k], 6);
  });
  it('drags the view by the pointer movement scaled to the world', () => {
    expect(minimapDragPan({ x: -100, y: -100 }, 10, -5, 0.85, world)).toEqual({
      x: -100 - 10 * 18 * 0.85,
      y: -100 + 5 * 18 * 0.85,
    });
  });
});

describe('world shift after a box move', () => {
  it('moves the pan against the layout layer so a box keeps its place on screen', async () => {
    const { worldShift } = await import('../../src/views/map/mapViewState.js');
    const { computeWorld } = await import('../../src/views/map/geometry.js');
    const before = computeWorld({ minX: 0, minY: 0, width: 600, height: 400 }, { x: 300, y: 200 });
    const after = computeWorld({ minX: -100, minY: 0, width: 700, height: 400 }, { x: 250, y: 200 });
    const scale = 0.85;
    const pan = { x: -500, y: -300 };
    const shift = worldShift(before, after, scale);
    const boxX = 40; // a box that did not move, in workflow coordinates
    const screenBefore = pan.x + (before.offsetX + boxX - before.bbox.minX) * scale;
    const screenAfter = pan.x - shift.x + (after.offsetX + boxX - after.bbox.minX) * scale;
    expect(screenAfter).toBeCloseTo(screenBefore, 9);
  });
});
