// Canvas pan: a press on empty canvas (or with the middle button anywhere)
// starts a navigator drag at once; the view follows every move and may coast
// after the release. No threshold: the press itself is the start.

import { createPointerGesture } from './pointerGesture.js';

export const PAN_THRESHOLD_PX = 0;

export function createPanGesture(navigator) {
  return createPointerGesture({
    threshold: PAN_THRESHOLD_PX,
    onPress: (e) => navigator().beginCanvasDrag(e.clientX, e.clientY),
    onMove: (e) => navigator().updateCanvasDrag(e.clientX, e.clientY),
    onRelease: () => navigator().endCanvasDrag(),
    onClick: () => navigator().endCanvasDrag(),
    onCancel: () => navigator().endCanvasDrag(),
  });
}

/** Whether a press on the canvas should pan: middle button anywhere, left on empty canvas. */
export function pressStartsPan(button, onEmptyCanvas) {
  return button === 1 || (button === 0 && onEmptyCanvas);
}
