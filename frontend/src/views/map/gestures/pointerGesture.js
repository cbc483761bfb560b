// The shape every map pointer gesture shares: idle -> pending (pressed, not yet
// moved far enough) -> dragging -> idle. Only the pointer that pressed drives
// the gesture, so two gestures never feed on each other's events. The concrete
// gestures (pan, card drag, wire, box move/resize) supply the threshold and
// the handlers.

export function createPointerGesture({
  threshold,
  onPress = () => {},
  onStart = () => {},
  onMove = () => {},
  onRelease = () => {},
  onClick = () => {},
  onCancel = () => {},
}) {
  let phase = 'idle';
  let press = null; // {pointerId, x, y, data}
  let farthest = 0;

  const reset = () => {
    phase = 'idle';
    press = null;
    farthest = 0;
  };
  const owns = (e) => press !== null && (e.pointerId ?? 0) === press.pointerId;

  return {
    get phase() {
      return phase;
    },
    get press() {
      return press;
    },
    get farthest() {
      return farthest;
    },
    isActive: () => phase !== 'idle',
    /** Starts the gesture; `data` travels with it to every handler. */
    down(e, data = null) {
      if (phase !== 'idle') return false;
      press = { pointerId: e.pointerId ?? 0, x: e.clientX, y: e.clientY, data };
      farthest = 0;
      phase = 'pending';
      onPress(e, press);
      return true;
    },
    move(e) {
      if (!owns(e)) return;
      const dx = e.clientX - press.x;
      const dy = e.clientY - press.y;
      farthest = Math.max(farthest, Math.hypot(dx, dy));
      if (phase === 'pending') {
        if (farthest < threshold) return;
        phase = 'dragging';
        onStart(e, press);
      }
      onMove(e, press, dx, dy);
    },
    up(e) {
      if (!owns(e)) return;
      const p = press;
      const wasDragging = phase === 'dragging';
      reset();
      if (wasDragging) onRelease(e, p);
      else onClick(e, p);
    },
    cancel(e = null) {
      if (phase === 'idle' || (e && !owns(e))) return;
      const p = press;
      const was = phase;
      reset();
      onCancel(e, p, was);
    },
  };
}
