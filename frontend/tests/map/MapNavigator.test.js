import { describe, expect, it } from 'vitest';
import { createMapNavigator } from '../../src/views/map/MapNavigator.js';

// A navigator on a fake clock and frame queue, with a 2400 × 1800 world in an
// 800 × 600 viewport at scale 1 (pan range [-1632, 32] × [-1232, 32]).
function rig(start = { panX: -800, panY: -600, scale: 1 }) {
  let time = 0;
  let frames = new Map();
  let nextId = 1;
  const state = { ...start };
  const log = { commits: [], previews: [], moving: [] };
  const nav = createMapNavigator({
    getState: () => state,
    getViewport: () => ({ width: 800, height: 600 }),
    getCanvasSize: () => ({ width: 2400, height: 1800 }),
    onPanChange: (pan, { persist }) => {
      state.panX = pan.x;
      state.panY = pan.y;
      log.commits.push({ ...pan, persist });
    },
    onPanPreview: (pan) => log.previews.push({ ...pan }),
    onMovingChange: (m) => log.moving.push(m),
    raf: (cb) => {
      const id = nextId++;
      frames.set(id, cb);
      return id;
    },
    caf: (id) => frames.delete(id),
    now: () => time,
  });
  const frame = (ms = 16) => {
    time += ms;
    const due = frames;
    frames = new Map();
    for (const cb of due.values()) cb();
  };
  const runFrames = (n, ms) => {
    for (let i = 0; i < n; i += 1) frame(ms);
  };
  return { nav, state, log, frame, runFrames, tick: (ms) => (time += ms), pending: () => frames.size };
}

describe('canvas drag', () => {
  it('previews 0.85 of the movement and commits once at the end', () => {
    const r = rig();
    r.nav.beginCanvasDrag(100, 100);
    r.tick(50);
    r.nav.updateCanvasDrag(200, 150);
    r.frame();
    expect(r.log.previews.at(-1)).toEqual({ x: -800 + 85, y: -600 + 42.5 });
    expect(r.log.commits).toHaveLength(0);
    r.tick(300);
    r.nav.endCanvasDrag();
    expect(r.log.commits).toEqual([{ x: -715, y: -557.5, persist: true }]);
    expect(r.log.moving).toEqual([true, false]);
  });

  it('coasts after a fling and stops by itself', () => {
    const r = rig();
    r.nav.beginCanvasDrag(0, 0);
    for (let i = 1; i <= 6; i += 1) {
      r.tick(10);
      r.nav.updateCanvasDrag(i * 10, 0); // 1000 px/s
    }
    r.nav.endCanvasDrag();
    expect(r.log.commits).toHaveLength(0);
    r.runFrames(200, 16);
    expect(r.log.commits).toHaveLength(1);
    const end = r.log.commits[0].x;
    // 0.85 × 1000 px/s decaying by 0.92 per frame travels about 850 / 60 / 0.08 ≈ 177 px
    expect(end - (-800 + 51)).toBeGreaterThan(120);
    expect(end - (-800 + 51)).toBeLessThan(200);
    expect(r.pending()).toBe(0);
    expect(r.log.moving.at(-1)).toBe(false);
  });

  it('clamps the drag at the world edge', () => {
    const r = rig({ panX: 0, panY: 0, scale: 1 });
    r.nav.beginCanvasDrag(0, 0);
    r.tick(500);
    r.nav.updateCanvasDrag(500, 500);
    r.tick(500);
    r.nav.endCanvasDrag();
    expect(r.log.commits.at(-1)).toMatchObject({ x: 32, y: 32 });
  });

  it('a new drag cancels coasting and commits where it stood', () => {
    const r = rig();
    r.nav.beginCanvasDrag(0, 0);
    for (let i = 1; i <= 6; i += 1) {
      r.tick(10);
      r.nav.updateCanvasDrag(i * 10, 0);
    }
    r.nav.endCanvasDrag();
    r.runFrames(3, 16);
    const shown = r.log.previews.at(-1);
    r.nav.beginCanvasDrag(0, 0);
    expect(r.log.commits.at(-1)).toMatchObject(shown);
    expect(r.nav.isMoving()).toBe(true);
  });
});

describe('minimap drag', () => {
  it('moves the view against the pointer, scaled to the world, without coasting', () => {
    const r = rig();
    r.nav.beginMinimapDrag(10, 10);
    r.nav.updateMinimapDrag(15, 12);
    r.frame();
    r.nav.endMinimapDrag();
    expect(r.log.commits).toEqual([{ x: -800 - 5 * 18, y: -600 - 2 * 18, persist: true }]);
    expect(r.pending()).toBe(0);
  });
});

describe('keys', () => {
  it('ramps, moves diagonally at single-key speed and coasts after release', () => {
    const single = rig();
    single.nav.setKeyHeld('d', true);
    single.runFrames(20, 16);
    const diag = rig();
    diag.nav.setKeyHeld('s', true);
    diag.nav.setKeyHeld('d', true);
    diag.runFrames(20, 16);
    const d1 = single.log.previews.at(-1).x - -800;
    const p2 = diag.log.previews.at(-1);
    expect(Math.hypot(p2.x + 800, p2.y + 600)).toBeCloseTo(Math.abs(d1), 6);
    expect(d1).toBeLessThan(0);
    // first frame at the ramp's start is slower than the last
    const steps = single.log.previews.map((p, i, all) => (i ? p.x - all[i - 1].x : p.x + 800));
    expect(Math.abs(steps[0])).toBeLessThan(Math.abs(steps.at(-1)));
    expect(Math.abs(steps.at(-1))).toBeCloseTo(4, 6);
    single.nav.setKeyHeld('d', false); // 240 px/s ≥ 80: coasts at 0.4 of it
    expect(single.log.commits).toHaveLength(0);
    single.runFrames(100, 16);
    expect(single.log.commits).toHaveLength(1);
  });

  it('losing focus releases the keys and commits', () => {
    const r = rig();
    r.nav.setKeyHeld('w', true);
    r.runFrames(5, 16);
    r.nav.clearKeys();
    expect(r.log.commits).toHaveLength(1);
    expect(r.nav.isMoving()).toBe(false);
    expect(r.pending()).toBe(0);
  });
});

describe('immediate pan', () => {
  it('clamps and passes the persist flag', () => {
    const r = rig();
    r.nav.applyPanImmediate({ x: 500, y: -5000 }, false);
    expect(r.log.commits).toEqual([{ x: 32, y: 600 - 1800 - 32, persist: false }]);
  });
});
