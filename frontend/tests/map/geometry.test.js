import { describe, expect, it } from 'vitest';
import {
  boxAnchor,
  buildPipes,
  computeWorld,
  distanceToRect,
  groupPipes,
  layoutRect,
  pipeArrows,
  pipeCurve,
  pipeEnds,
  pipeFarEnd,
  resizeRect,
  stateAtPoint,
  wallPaths,
} from '../../src/views/map/geometry.js';

const close = (a, b) => expect(a).toBeCloseTo(b, 6);

describe('world', () => {
  it.each([
    ['no board state', { minX: 0, minY: 0, maxX: 800, maxY: 600, width: 800, height: 600 }, { x: 0, y: 0 },
      { width: 2400, height: 1800, offsetX: 1200, offsetY: 900 }],
    ['centroid in the middle', { minX: 100, minY: 50, maxX: 500, maxY: 250, width: 400, height: 200 }, { x: 300, y: 150 },
      { width: 1200, height: 600, offsetX: 400, offsetY: 200 }],
    ['centroid off-centre', { minX: 0, minY: 0, maxX: 400, maxY: 200, width: 400, height: 200 }, { x: 100, y: 50 },
      { width: 1200, height: 600, offsetX: 500, offsetY: 250 }],
  ])('%s', (_label, bbox, centroid, want) => {
    expect(computeWorld(bbox, centroid)).toMatchObject(want);
  });

  it('places a state relative to the bounding box', () => {
    expect(layoutRect({ x: 150, y: 70, width: 220, height: 160 }, { minX: 100, minY: 50 }))
      .toEqual({ x: 50, y: 20, width: 220, height: 160 });
  });
});

describe('anchors and pipe ends', () => {
  const box = { x: 0, y: 0, width: 200, height: 100 };
  it.each([
    ['right', { x: 500, y: 50 }, { x: 200, y: 50 }],
    ['below', { x: 100, y: 400 }, { x: 100, y: 100 }],
    ['diagonal leaves by the top edge', { x: 200, y: -100 }, { x: 133.3333333, y: 0 }],
    ['same centre', { x: 100, y: 50 }, { x: 100, y: 50 }],
  ])('%s', (_l, toward, want) => {
    const p = boxAnchor(box, toward);
    expect(p.x).toBeCloseTo(want.x, 5);
    close(p.y, want.y);
  });

  it('tucks both ends 16 px under their boxes', () => {
    const { a, b } = pipeEnds(box, { x: 400, y: 0, width: 200, height: 100 });
    expect(a).toEqual({ x: 184, y: 50 });
    expect(b).toEqual({ x: 416, y: 50 });
  });
});

describe('pipe curve', () => {
  it.each([
    ['horizontal', { x: 0, y: 0 }, { x: 100, y: 0 }, [{ x: 34, y: 0 }, { x: 66, y: 0 }]],
    ['vertical', { x: 0, y: 0 }, { x: 0, y: 100 }, [{ x: 0, y: 34 }, { x: 0, y: 66 }]],
    // l = 3/7: u ∝ (300·3/7, 400·4/7) = (128.57, 228.57); k = 0.34 · 500 = 170
    ['diagonal leans towards the longer axis', { x: 0, y: 0 }, { x: 300, y: 400 },
      [{ x: 83.3444, y: 148.1678 }, { x: 216.6556, y: 251.8322 }]],
  ])('%s', (_l, a, b, [c1, c2]) => {
    const curve = pipeCurve(a, b);
    expect(curve[0]).toEqual(a);
    expect(curve[3]).toEqual(b);
    expect(curve[1].x).toBeCloseTo(c1.x, 3);
    expect(curve[1].y).toBeCloseTo(c1.y, 3);
    expect(curve[2].x).toBeCloseTo(c2.x, 3);
    expect(curve[2].y).toBeCloseTo(c2.y, 3);
  });

  it('collapses to one point when the ends coincide', () => {
    const a = { x: 5, y: 7 };
    expect(pipeCurve(a, { x: 5, y: 7 })).toEqual([a, a, a, a]);
  });

  it('draws walls of 29 points 9 px either side, with two decimals', () => {
    const [left, right] = wallPaths(pipeCurve({ x: 0, y: 0 }, { x: 100, y: 0 }));
    expect(left.split(' L ')).toHaveLength(29);
    expect(left.startsWith('M 0.00 9.00 L ')).toBe(true);
    expect(right.startsWith('M 0.00 -9.00 L ')).toBe(true);
    expect(right.endsWith('100.00 -9.00')).toBe(true);
  });

  it.each([
    [false, [{ x: 50, angle: 0 }]],
    [true, [{ x: 64, angle: 0 }, { x: 36, angle: 180 }]],
  ])('arrows of a %s pipe', (bidi, want) => {
    const arrows = pipeArrows(pipeCurve({ x: 0, y: 0 }, { x: 100, y: 0 }), bidi);
    expect(arrows).toHaveLength(want.length);
    want.forEach((w, i) => {
      expect(arrows[i].x).toBeCloseTo(w.x, 0);
      expect(arrows[i].angle).toBeCloseTo(w.angle, 6);
    });
  });
});

describe('pipes from transitions', () => {
  const tr = (id, from, to) => ({ id, from_state_id: from, to_state_id: to });
  it('pairs a reverse transition and ignores a same-way duplicate', () => {
    const groups = groupPipes([tr('t1', 'b', 'a'), tr('t2', 'a', 'b'), tr('t3', 'b', 'a'), tr('t4', 'a', 'c')]);
    expect(groups.map((g) => [g.key, g.primary.id, g.reverse?.id ?? null, g.bidirectional])).toEqual([
      ['a::b', 't1', 't2', true],
      ['a::c', 't4', null, false],
    ]);
  });

  it('draws from the primary source to its target', () => {
    const states = new Map([
      ['a', { id: 'a', x: 0, y: 0, width: 200, height: 100 }],
      ['b', { id: 'b', x: 400, y: 0, width: 200, height: 100 }],
    ]);
    const [pipe] = buildPipes([tr('t1', 'b', 'a')], states, { minX: 0, minY: 0 });
    expect(pipe.path).toBe('M 416.00 50.00 C 337.12 50.00 262.88 50.00 184.00 50.00');
    expect(pipe).toMatchObject({ id: 't1', from: 'b', to: 'a', bidirectional: false });
  });

  it.each([
    ['card at the source', { from: 'a', to: 'b', bidirectional: false }, 'a', 'b'],
    ['card at the target of a one-way pipe', { from: 'a', to: 'b', bidirectional: false }, 'b', null],
    ['card at the target of a two-way pipe', { from: 'a', to: 'b', bidirectional: true }, 'b', 'a'],
    ['card elsewhere', { from: 'a', to: 'b', bidirectional: true }, 'c', null],
  ])('far end: %s', (_l, pipe, card, want) => {
    expect(pipeFarEnd(pipe, card)).toBe(want);
  });
});

describe('resizing', () => {
  const start = { x: 100, y: 100, width: 220, height: 160 };
  it.each([
    ['se grows', 'se', 30, 20, { x: 100, y: 100, width: 250, height: 180 }],
    ['ne moves the top', 'ne', 10, -40, { x: 100, y: 60, width: 230, height: 200 }],
    ['sw moves the left', 'sw', -20, 0, { x: 80, y: 100, width: 240, height: 160 }],
    ['se stops at the minimum', 'se', -500, -500, { x: 100, y: 100, width: 120, height: 80 }],
    ['nw below the minimum keeps the bottom-right corner', 'nw', 300, 300, { x: 200, y: 180, width: 120, height: 80 }],
  ])('%s', (_l, handle, dx, dy, want) => {
    expect(resizeRect(start, handle, dx, dy)).toEqual(want);
  });
});

describe('hit tests', () => {
  const entries = [
    { id: 'below', rect: { x: 0, y: 0, width: 100, height: 100 } },
    { id: 'above', rect: { x: 50, y: 50, width: 100, height: 100 } },
  ];
  it.each([
    ['overlap: the last drawn wins', { x: 75, y: 75 }, null, 'above'],
    ['border included', { x: 150, y: 150 }, null, 'above'],
    ['skips the source', { x: 75, y: 75 }, 'above', 'below'],
    ['nothing there', { x: 300, y: 300 }, null, null],
  ])('%s', (_l, p, skip, want) => {
    expect(stateAtPoint(entries, p, skip)).toBe(want);
  });

  it.each([
    [{ x: 50, y: 50 }, 0],
    [{ x: 164, y: 50 }, 64],
    [{ x: 103, y: 104 }, 5],
  ])('distance from %o', (p, want) => {
    expect(distanceToRect({ x: 0, y: 0, width: 100, height: 100 }, p)).toBeCloseTo(want, 6);
  });
});
