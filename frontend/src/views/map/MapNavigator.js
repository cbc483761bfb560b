// MapNavigator owns every movement of the map view: canvas drags with fling
// and inertia, minimap drags, immediate pans and keyboard panning. While the
// view moves it only reports preview pans (the world layer's transform); the
// pan is committed once, when the movement ends.

import {
  DRAG_PAN_FACTOR,
  FLING_CARRY,
  FLING_MIN_SPEED,
  KEY_COAST_CARRY,
  clampPan,
  flingVelocity,
  inertiaStep,
  keyDirection,
  keyStep,
  minimapDragPan,
  pruneSamples,
  speedOf,
} from './navigatorMath.js';

export function createMapNavigator({
  getState,
  getViewport,
  getCanvasSize,
  onPanChange,
  onPanPreview,
  onMovingChange,
  raf = (cb) => requestAnimationFrame(cb),
  caf = (id) => cancelAnimationFrame(id),
  now = () => performance.now(),
}) {
  let preview = null; // pan shown while moving
  let moving = false;
  let drag = null; // {kind: 'canvas'|'minimap', startX, startY, startPan, samples, target}
  let dragFrame = null;
  let coast = null; // {velocity, last, frame}
  const held = new Set();
  let keysSince = 0;
  let keyFrame = null;
  let lastKeyStep = { x: 0, y: 0 };

  const currentPan = () => {
    if (preview) return preview;
    const s = getState();
    return { x: s.panX, y: s.panY };
  };
  const clamp = (pan) => clampPan(pan, getCanvasSize(), getState().scale, getViewport());

  function setMoving(value) {
    if (moving === value) return;
    moving = value;
    onMovingChange?.(value);
  }

  function showPreview(pan) {
    preview = pan;
    onPanPreview?.(pan);
  }

  function commit(pan, persist = true) {
    preview = null;
    onPanChange?.(pan, { persist });
  }

  function settleIfIdle() {
    if (!drag && !coast && held.size === 0) setMoving(false);
  }

  function cancelInertia() {
    if (!coast) return;
    caf(coast.frame);
    const pan = currentPan();
    coast = null;
    commit(pan);
    settleIfIdle();
  }

  function startCoast(velocity) {
    coast = { velocity, last: now(), frame: null };
    setMoving(true);
    const tick = () => {
      if (!coast) return;
      const t = now();
      const step = inertiaStep(currentPan(), coast.velocity, (t - coast.last) / 1000, clamp);
      coast.last = t;
      coast.velocity = step.velocity;
      showPreview(step.pan);
      if (step.done) {
        coast = null;
        commit(step.pan);
        settleIfIdle();
        return;
      }
      coast.frame = raf(tick);
    };
    coast.frame = raf(tick);
  }

  function scheduleDragFrame() {
    if (dragFrame !== null) return;
    dragFrame = raf(() => {
      dragFrame = null;
      if (drag?.target) showPreview(drag.target);
    });
  }

  function beginDrag(kind, clientX, clientY) {
    cancelInertia();
    const startPan = currentPan();
    drag = { kind, startX: clientX, startY: clientY, startPan, samples: [{ x: clientX, y: clientY, t: now() }], target: null };
    setMoving(true);
  }

  function endDrag() {
    if (dragFrame !== null) {
      caf(dragFrame);
      dragFrame = null;
    }
    const d = drag;
    drag = null;
    return d;
  }

  return {
    beginCanvasDrag(clientX, clientY) {
      beginDrag('canvas', clientX, clientY);
    },
    updateCanvasDrag(clientX, clientY) {
      if (drag?.kind !== 'canvas') return;
      const t = now();
      drag.samples.push({ x: clientX, y: clientY, t });
      drag.samples = pruneSamples(drag.samples, t);
      drag.target = clamp({
        x: drag.startPan.x + (clientX - drag.startX) * DRAG_PAN_FACTOR,
        y: drag.startPan.y + (clientY - drag.startY) * DRAG_PAN_FACTOR,
      });
      scheduleDragFrame();
    },
    endCanvasDrag() {
      if (drag?.kind !== 'canvas') return;
      const d = endDrag();
      const pan = d.target ?? d.startPan;
      preview = pan;
      const v = flingVelocity(d.samples, now());
      if (speedOf(v) >= FLING_MIN_SPEED) {
        startCoast({ x: v.x * FLING_CARRY, y: v.y * FLING_CARRY });
      } else {
        commit(clamp(pan));
        settleIfIdle();
      }
    },
    beginMinimapDrag(clientX, clientY) {
      beginDrag('minimap', clientX, clientY);
    },
    updateMinimapDrag(clientX, clientY) {
      if (drag?.kind !== 'minimap') return;
      const { scale } = getState();
      drag.target = clamp(
        minimapDragPan(drag.startPan, clientX - drag.startX, clientY - drag.startY, scale, getCanvasSize()),
      );
      scheduleDragFrame();
    },
    endMinimapDrag() {
      if (drag?.kind !== 'minimap') return;
      const d = endDrag();
      commit(d.target ?? d.startPan);
      settleIfIdle();
    },
    applyPanImmediate(pan, persist = true) {
      cancelInertia();
      commit(clamp(pan), persist);
    },
    setKeyHeld(key, isHeld) {
      if (isHeld) {
        if (held.has(key)) return;
        if (held.size === 0) {
          cancelInertia();
          keysSince = now();
        }
        held.add(key);
        setMoving(true);
        if (keyFrame === null) {
          const tick = () => {
            keyFrame = null;
            if (held.size === 0) return;
            const t = now();
            const step = keyStep(keyDirection(held), getState().scale, t - keysSince);
            lastKeyStep = step;
            const from = currentPan();
            showPreview(clamp({ x: from.x + step.x, y: from.y + step.y }));
            keyFrame = raf(tick);
          };
          keyFrame = raf(tick);
        }
        return;
      }
      if (!held.delete(key) || held.size > 0) return;
      if (keyFrame !== null) {
        caf(keyFrame);
        keyFrame = null;
      }
      const pan = currentPan();
      const v = { x: lastKeyStep.x * 60, y: lastKeyStep.y * 60 };
      lastKeyStep = { x: 0, y: 0 };
      if (!drag && speedOf(v) >= FLING_MIN_SPEED) {
        startCoast({ x: v.x * KEY_COAST_CARRY, y: v.y * KEY_COAST_CARRY });
      } else if (!drag) {
        commit(pan);
        settleIfIdle();
      }
    },
    clearKeys() {
      if (held.size === 0) return;
      held.clear();
      if (keyFrame !== null) {
        caf(keyFrame);
        keyFrame = null;
      }
      lastKeyStep = { x: 0, y: 0 };
      if (!drag) {
        commit(currentPan());
        settleIfIdle();
      }
    },
    cancelInertia,
    isMoving: () => moving,
    previewPan: () => preview,
    destroy() {
      if (coast) caf(coast.frame);
      if (dragFrame !== null) caf(dragFrame);
      if (keyFrame !== null) caf(keyFrame);
      coast = null;
      drag = null;
      held.clear();
      keyFrame = null;
      dragFrame = null;
    },
  };
}
