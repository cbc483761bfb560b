// The maths of moving the map view: scale bounds, zooming about a point, the
// pan clamp, fling velocity, inertia, keyboard panning and the minimap mapping.
// Pure functions; MapNavigator runs them on animation frames.

export const MIN_SCALE_FLOOR = 0.4;
export const MAX_SCALE = 1.6;
export const DEFAULT_SCALE = 0.85;
export const WHEEL_STEP = 0.05;
export const PAN_MARGIN = 32;
export const DRAG_PAN_FACTOR = 0.85;
export const SAMPLE_KEEP_MS = 200;
export const FLING_WINDOW_MS = 100;
export const FLING_MIN_GAP_MS = 4;
export const FLING_MIN_SPEED = 80;
export const FLING_CARRY = 0.85;
export const INERTIA_MAX_DT = 0.05;
export const INERTIA_DECAY = 0.92;
export const KEY_STEP_PX = 4;
export const KEY_RAMP_MS = 160;
export const KEY_COAST_CARRY = 0.4;
export const MINIMAP_MAX_W = 160;
export const MINIMAP_MAX_H = 100;

const known = (n) => Number.isFinite(n) && n > 0;

export function scaleBounds(viewport, world) {
  const candidates = [MIN_SCALE_FLOOR];
  if (known(viewport?.width) && known(world?.width)) candidates.push(viewport.width / world.width);
  if (known(viewport?.height) && known(world?.height)) candidates.push(viewport.height / world.height);
  return { min: Math.max(...candidates), max: MAX_SCALE };
}

/** Clamps a scale into its bounds; the upper bound wins when they cross. */
export function clampScale(scale, bounds) {
  return Math.min(bounds.max, Math.max(bounds.min, scale));
}

/** The pan that keeps the world point under (cx, cy) there when the scale changes. */
export function zoomAbout(pan, from, to, cx, cy) {
  const wx = (cx - pan.x) / from;
  const wy = (cy - pan.y) / from;
  return { x: cx - wx * to, y: cy - wy * to };
}

export function clampPanAxis(pan, worldSize, scale, viewSize) {
  const content = worldSize * scale;
  if (content + 2 * PAN_MARGIN <= viewSize) return (viewSize - content) / 2;
  return Math.min(PAN_MARGIN, Math.max(viewSize - content - PAN_MARGIN, pan));
}

export function clampPan(pan, world, scale, viewport) {
  return {
    x: clampPanAxis(pan.x, world.width, scale, viewport.width),
    y: clampPanAxis(pan.y, world.height, scale, viewport.height),
  };
}

/** The pan that puts the world point (wx, wy) at the viewport's centre. */
export function centerOn(wx, wy, scale, viewport) {
  return { x: viewport.width / 2 - wx * scale, y: viewport.height / 2 - wy * scale };
}

/** Drops samples older than the keep window; samples are {x, y, t}. */
export function pruneSamples(samples, now, keepMs = SAMPLE_KEEP_MS) {
  return samples.filter((s) => now - s.t <= keepMs);
}

/**
 * Pointer velocity (px/s) from the samples of the last 100 ms before `now`:
 * the mean of the velocities between consecutive samples at least 4 ms apart,
 * each weighted by how late in the window its later sample lies.
 */
export function flingVelocity(samples, now) {
  const start = now - FLING_WINDOW_MS;
  const recent = samples.filter((s) => s.t >= start && s.t <= now);
  if (recent.length < 2) return { x: 0, y: 0 };
  let wx = 0;
  let wy = 0;
  let total = 0;
  for (let i = 1; i < recent.length; i += 1) {
    const a = recent[i - 1];
    const b = recent[i];
    const dt = b.t - a.t;
    if (dt < FLING_MIN_GAP_MS) continue;
    const w = b.t - start;
    wx += ((b.x - a.x) / dt) * 1000 * w;
    wy += ((b.y - a.y) / dt) * 1000 * w;
    total += w;
  }
  if (total <= 0) return { x: 0, y: 0 };
  return { x: wx / total, y: wy / total };
}

export const speedOf = (v) => Math.hypot(v.x, v.y);

/**
 * One frame of coasting: the pan moves by velocity × dt (dt capped at 50 ms),
 * is clamped, a clamped axis loses its velocity, and the velocity decays.
 */
export function inertiaStep(pan, velocity, dtSeconds, clamp) {
  const dt = Math.min(INERTIA_MAX_DT, Math.max(0, dtSeconds));
  const raw = { x: pan.x + velocity.x * dt, y: pan.y + velocity.y * dt };
  const next = clamp(raw);
  const decay = INERTIA_DECAY ** (dt * 60);
  const v = {
    x: next.x !== raw.x ? 0 : velocity.x * decay,
    y: next.y !== raw.y ? 0 : velocity.y * decay,
  };
  const perFrame = speedOf(v) / 60;
  const unchanged = next.x === pan.x && next.y === pan.y;
  const done = perFrame < 0.3 || (unchanged && perFrame < 1);
  return { pan: next, velocity: v, done };
}

const KEY_AXES = {
  w: [0, 1], arrowup: [0, 1],
  s: [0, -1], arrowdown: [0, -1],
  a: [1, 0], arrowleft: [1, 0],
  d: [-1, 0], arrowright: [-1, 0],
};

/** The panning key a keyboard key stands for ("w", "a", "s", "d"), or null. */
export function panKeyOf(key) {
  const k = String(key ?? '').toLowerCase();
  const map = { arrowup: 'w', arrowleft: 'a', arrowdown: 's', arrowright: 'd' };
  if (k in map) return map[k];
  return ['w', 'a', 's', 'd'].includes(k) ? k : null;
}

/** Unit direction in which the world moves for the held panning keys. */
export function keyDirection(held) {
  let x = 0;
  let y = 0;
  for (const key of held) {
    const axis = KEY_AXES[key];
    if (!axis) continue;
    x += axis[0];
    y += axis[1];
  }
  const len = Math.hypot(x, y);
  return len === 0 ? { x: 0, y: 0 } : { x: x / len, y: y / len };
}

export function keySpeedFactor(heldMs) {
  const t = Math.min(KEY_RAMP_MS, Math.max(0, heldMs)) / KEY_RAMP_MS;
  return 0.35 + 0.65 * (1 - (1 - t) ** 2);
}

/** The pan step of one frame of keyboard panning. */
export function keyStep(direction, scale, heldMs) {
  const len = KEY_STEP_PX * scale * keySpeedFactor(heldMs);
  return { x: direction.x * len, y: direction.y * len };
}

export function minimapScale(world) {
  if (!known(world?.width) || !known(world?.height)) return 0;
  return Math.min(MINIMAP_MAX_W / world.width, MINIMAP_MAX_H / world.height);
}

/** The visible region drawn on the minimap, at least 12 × 8 px, clipped with 1 px padding. */
export function minimapViewRect(pan, scale, viewport, world) {
  const ms = minimapScale(world);
  const mw = world.width * ms;
  const mh = world.height * ms;
  let x = (-pan.x / scale) * ms;
  let y = (-pan.y / scale) * ms;
  let w = (viewport.width / scale) * ms;
  let h = (viewport.height / scale) * ms;
  if (w < 12) {
    x -= (12 - w) / 2;
    w = 12;
  }
  if (h < 8) {
    y -= (8 - h) / 2;
    h = 8;
  }
  const x0 = Math.max(1, x);
  const y0 = Math.max(1, y);
  const x1 = Math.min(mw - 1, x + w);
  const y1 = Math.min(mh - 1, y + h);
  return { x: x0, y: y0, width: Math.max(0, x1 - x0), height: Math.max(0, y1 - y0) };
}

/** Pan while the minimap is dragged by (dx, dy) screen px from the press. */
export function minimapDragPan(startPan, dx, dy, scale, world) {
  const ms = minimapScale(world) || 1;
  return { x: startPan.x - (dx / ms) * scale, y: startPan.y - (dy / ms) * scale };
}
