// WireController: pulling a wire from one state box to another to create a
// transition. Phases: idle, pending (pressed, under 4 px), dragging. While
// dragging, the board states are hit-tested from the last drawn to the first;
// a target the pointer just left is kept while the pointer stays within 64 px
// of its box. A completed wire is idle again before `onComplete` runs.

import { WIRE_KEEP_DISTANCE, boxAnchor, distanceToRect, layoutRect, rectCenter, stateAtPoint } from '../geometry.js';
import { createPointerGesture } from './pointerGesture.js';

export const WIRE_THRESHOLD_PX = 4;

export function createWireController({
  getStates,
  getBbox,
  clientToMapPoint,
  targetAtDom,
  onPreviewChange,
  onHighlightChange,
  canConnect,
  onComplete,
  onCancel = () => {},
  onDismiss = () => {},
}) {
  let source = null;
  let hover = null;

  const entries = () => {
    const bbox = getBbox();
    return getStates().map((s) => ({ id: s.id, rect: layoutRect(s, bbox) }));
  };
  const rectOf = (list, id) => list.find((e) => e.id === id)?.rect ?? null;

  function clearVisuals() {
    onPreviewChange(null, false);
    onHighlightChange(null);
  }

  function reset() {
    source = null;
    hover = null;
    clearVisuals();
  }

  function track(e) {
    const list = entries();
    const src = rectOf(list, source);
    if (!src) return;
    const p = clientToMapPoint(e.clientX, e.clientY);
    const hit = stateAtPoint(list, p, source);
    if (hit) {
      hover = hit;
      const valid = !!canConnect(source, hit);
      const target = rectOf(list, hit);
      const from = boxAnchor(src, rectCenter(target));
      const to = boxAnchor(target, rectCenter(src));
      onPreviewChange({ from, to }, valid);
      onHighlightChange(valid ? hit : null);
      return;
    }
    const kept = hover ? rectOf(list, hover) : null;
    if (!kept || distanceToRect(kept, p) > WIRE_KEEP_DISTANCE) hover = null;
    onPreviewChange({ from: boxAnchor(src, p), to: p }, false);
    onHighlightChange(hover);
  }

  function finish(e) {
    const list = entries();
    const dom = targetAtDom(e.clientX, e.clientY);
    const domTarget = dom && dom !== source ? dom : null;
    const hit = stateAtPoint(list, clientToMapPoint(e.clientX, e.clientY), source);
    const target = domTarget ?? hit ?? hover;
    const from = source;
    if (target && canConnect(from, target)) {
      reset();
      onComplete(from, target);
    } else {
      reset();
      onCancel();
    }
  }

  const gesture = createPointerGesture({
    threshold: WIRE_THRESHOLD_PX,
    onMove: (e) => track(e),
    onRelease: (e) => finish(e),
    onClick: () => {
      reset();
      onDismiss();
    },
    onCancel: (e, press, was) => {
      reset();
      if (was === 'dragging') onCancel();
      else onDismiss();
    },
  });

  return {
    get phase() {
      return gesture.phase;
    },
    isActive: () => gesture.isActive(),
    beginWire(sourceId, e) {
      if (gesture.isActive()) gesture.cancel();
      source = sourceId;
      hover = null;
      gesture.down(e);
    },
    handlePointerMove: (e) => gesture.move(e),
    handlePointerUp: (e) => gesture.up(e),
    handlePointerCancel: (e) => gesture.cancel(e),
    handleLostPointerCapture: (e) => gesture.cancel(e),
    cancel: () => gesture.cancel(),
  };
}
