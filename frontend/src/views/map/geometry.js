// Pure geometry of the idea map: the world around the state boxes, pipe curves
// with their walls and arrows, box resizing and hit tests. Everything here works
// in CSS pixels and has no DOM or store access, so it can be tested by tables.

export const PIPE_INSET = 16;
export const WALL_OFFSET = 9;
export const WALL_STEPS = 28;
export const ARROW_PATH = 'M 8 0 L -6 6 L -2 0 L -6 -6 Z';
export const MIN_BOX_WIDTH = 120;
export const MIN_BOX_HEIGHT = 80;
export const WIRE_KEEP_DISTANCE = 64;

const fmt = (n) => (Math.round(n * 100) / 100).toFixed(2);

// The world is three times the bounding box of the board states, placed so
// that the centroid of the boxes is the world's centre.
export function computeWorld(bbox, centroid) {
  const width = bbox.width * 3;
  const height = bbox.height * 3;
  return {
    bbox,
    centroid,
    width,
    height,
    offsetX: width / 2 - (centroid.x - bbox.minX),
    offsetY: height / 2 - (centroid.y - bbox.minY),
  };
}

/** Rectangle of a state inside the layout layer (relative to the bounding box). */
export function layoutRect(state, bbox) {
  return {
    x: (Number(state.x) || 0) - bbox.minX,
    y: (Number(state.y) || 0) - bbox.minY,
    width: Number(state.width) || 0,
    height: Number(state.height) || 0,
  };
}

export function rectCenter(r) {
  return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
}

/** Where the line from the rectangle's centre towards `toward` leaves the rectangle. */
export function boxAnchor(rect, toward) {
  const c = rectCenter(rect);
  const dx = toward.x - c.x;
  const dy = toward.y - c.y;
  if (dx === 0 && dy === 0) return c;
  const tx = dx === 0 ? Infinity : rect.width / 2 / Math.abs(dx);
  const ty = dy === 0 ? Infinity : rect.height / 2 / Math.abs(dy);
  const t = Math.min(tx, ty);
  return { x: c.x + dx * t, y: c.y + dy * t };
}

/** Moves a point `by` px towards `center`, never past it. */
export function insetToward(point, center, by = PIPE_INSET) {
  const dx = center.x - point.x;
  const dy = center.y - point.y;
  const len = Math.hypot(dx, dy);
  if (len === 0) return { ...point };
  const step = Math.min(by, len);
  return { x: point.x + (dx / len) * step, y: point.y + (dy / len) * step };
}

/** The two ends of a pipe between rectangles a and b, tucked under the boxes. */
export function pipeEnds(rectA, rectB, inset = PIPE_INSET) {
  const ca = rectCenter(rectA);
  const cb = rectCenter(rectB);
  return {
    a: insetToward(boxAnchor(rectA, cb), ca, inset),
    b: insetToward(boxAnchor(rectB, ca), cb, inset),
  };
}

/** Cubic Bézier control points of the pipe curve from a to b. */
export function pipeCurve(a, b) {
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  if (dx === 0 && dy === 0) return [a, { ...a }, { ...a }, { ...a }];
  const k = 0.34 * Math.hypot(dx, dy);
  const sum = Math.abs(dx) + Math.abs(dy);
  const l = sum === 0 ? 0.5 : Math.abs(dx) / sum;
  const ux = dx * l;
  const uy = dy * (1 - l);
  const ul = Math.hypot(ux, uy) || 1;
  const u = { x: ux / ul, y: uy / ul };
  return [a, { x: a.x + u.x * k, y: a.y + u.y * k }, { x: b.x - u.x * k, y: b.y - u.y * k }, b];
}

export function bezierPoint([p0, p1, p2, p3], t) {
  const m = 1 - t;
  const a = m * m * m;
  const b = 3 * m * m * t;
  const c = 3 * m * t * t;
  const d = t * t * t;
  return { x: a * p0.x + b * p1.x + c * p2.x + d * p3.x, y: a * p0.y + b * p1.y + c * p2.y + d * p3.y };
}

export function bezierTangent([p0, p1, p2, p3], t) {
  const m = 1 - t;
  const a = 3 * m * m;
  const b = 6 * m * t;
  const c = 3 * t * t;
  return {
    x: a * (p1.x - p0.x) + b * (p2.x - p1.x) + c * (p3.x - p2.x),
    y: a * (p1.y - p0.y) + b * (p2.y - p1.y) + c * (p3.y - p2.y),
  };
}

export function curvePath([p0, p1, p2, p3]) {
  return `M ${fmt(p0.x)} ${fmt(p0.y)} C ${fmt(p1.x)} ${fmt(p1.y)} ${fmt(p2.x)} ${fmt(p2.y)} ${fmt(p3.x)} ${fmt(p3.y)}`;
}

/** The two wall polylines, `offset` px either side of the curve along its normal. */
export function wallPaths(curve, offset = WALL_OFFSET, steps = WALL_STEPS) {
  const left = [];
  const right = [];
  for (let i = 0; i <= steps; i += 1) {
    const t = i / steps;
    const p = bezierPoint(curve, t);
    const d = bezierTangent(curve, t);
    const len = Math.hypot(d.x, d.y);
    const nx = len === 0 ? 0 : -d.y / len;
    const ny = len === 0 ? 0 : d.x / len;
    left.push(`${fmt(p.x + nx * offset)} ${fmt(p.y + ny * offset)}`);
    right.push(`${fmt(p.x - nx * offset)} ${fmt(p.y - ny * offset)}`);
  }
  return [`M ${left.join(' L ')}`, `M ${right.join(' L ')}`];
}

function arrowAt(curve, t, turn) {
  const p = bezierPoint(curve, t);
  const d = bezierTangent(curve, t);
  const angle = (Math.atan2(d.y, d.x) * 180) / Math.PI + turn;
  return { x: p.x, y: p.y, angle };
}

export function pipeArrows(curve, bidirectional) {
  if (!bidirectional) return [arrowAt(curve, 0.5, 0)];
  return [arrowAt(curve, 0.64, 0), arrowAt(curve, 0.36, 180)];
}

export function pipeKey(fromId, toId) {
  const a = String(fromId);
  const b = String(toId);
  return a < b ? `${a}::${b}` : `${b}::${a}`;
}

/**
 * Groups pipe transitions by their unordered pair: the first of a pair is the
 * primary, a later one going the other way is its reverse.
 */
export function groupPipes(transitions) {
  const byKey = new Map();
  for (const tr of transitions) {
    const key = pipeKey(tr.from_state_id, tr.to_state_id);
    const group = byKey.get(key);
    if (!group) {
      byKey.set(key, { key, primary: tr, reverse: null });
    } else if (
      !group.reverse &&
      tr.from_state_id === group.primary.to_state_id &&
      tr.to_state_id === group.primary.from_state_id
    ) {
      group.reverse = tr;
    }
  }
  return [...byKey.values()].map((g) => ({ ...g, bidirectional: g.reverse !== null }));
}

/** Full drawing of each pipe: curve, walls and arrows in layout-layer coordinates. */
export function buildPipes(transitions, statesById, bbox) {
  const pipes = [];
  for (const group of groupPipes(transitions)) {
    const from = statesById.get(group.primary.from_state_id);
    const to = statesById.get(group.primary.to_state_id);
    if (!from || !to) continue;
    const { a, b } = pipeEnds(layoutRect(from, bbox), layoutRect(to, bbox));
    const curve = pipeCurve(a, b);
    pipes.push({
      ...group,
      id: group.primary.id,
      from: group.primary.from_state_id,
      to: group.primary.to_state_id,
      path: curvePath(curve),
      walls: wallPaths(curve),
      arrows: pipeArrows(curve, group.bidirectional),
    });
  }
  return pipes;
}

/**
 * The other end of a pipe for a card of state `cardState` dragged over it: the
 * target when the card sits at the source, the source when the card sits at the
 * target of a two-way pipe, else null.
 */
export function pipeFarEnd(pipe, cardState) {
  if (!pipe) return null;
  if (cardState === pipe.from) return pipe.to;
  if (cardState === pipe.to && pipe.bidirectional) return pipe.from;
  return null;
}

/**
 * A box resized by a corner handle ("nw", "ne", "se", "sw") by the movement
 * (dx, dy), already divided by the scale. The opposite edges stay put when
 * the minimum size is reached.
 */
export function resizeRect(start, handle, dx, dy) {
  let { x, y, width, height } = start;
  if (handle.includes('e')) width += dx;
  if (handle.includes('w')) {
    width -= dx;
    x += dx;
  }
  if (handle.includes('s')) height += dy;
  if (handle.includes('n')) {
    height -= dy;
    y += dy;
  }
  if (width < MIN_BOX_WIDTH) {
    if (handle.includes('w')) x -= MIN_BOX_WIDTH - width;
    width = MIN_BOX_WIDTH;
  }
  if (height < MIN_BOX_HEIGHT) {
    if (handle.includes('n')) y -= MIN_BOX_HEIGHT - height;
    height = MIN_BOX_HEIGHT;
  }
  return { x, y, width, height };
}

export function rectContains(r, p) {
  return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

export function distanceToRect(r, p) {
  const dx = Math.max(r.x - p.x, 0, p.x - (r.x + r.width));
  const dy = Math.max(r.y - p.y, 0, p.y - (r.y + r.height));
  return Math.hypot(dx, dy);
}

/**
 * The topmost state whose rectangle (borders included) holds the point,
 * searched from the last drawn to the first, skipping `skipId`.
 */
export function stateAtPoint(entries, point, skipId = null) {
  for (let i = entries.length - 1; i >= 0; i -= 1) {
    const { id, rect } = entries[i];
    if (id === skipId) continue;
    if (rectContains(rect, point)) return id;
  }
  return null;
}
