// Moving or resizing a state box. A press on the header, the title or a corner
// handle is pending until the pointer has gone 4 px; from then on the box
// follows live (movement divided by the scale) and counts as moved. A title
// press released before that is a click that opens the state's list.

import { resizeRect } from '../geometry.js';
import { createPointerGesture } from './pointerGesture.js';

export const BOX_THRESHOLD_PX = 4;

/** The box's rectangle for a gesture of `mode` ("move" or a handle) by screen (dx, dy). */
export function boxRectFor(start, mode, dx, dy, scale) {
  const sx = dx / scale;
  const sy = dy / scale;
  if (mode === 'move') return { ...start, x: start.x + sx, y: start.y + sy };
  return resizeRect(start, mode, sx, sy);
}

/**
 * `onBegin(data)` when pressed; `onChange(rect, data)` while dragging; `onEnd(moved, data)`
 * when released or cancelled; `onTitleClick(data)` for a title press without a move.
 * The press data is {mode: "move"|"nw"|"ne"|"se"|"sw", start: {x,y,width,height}, scale, title}
 * and whatever else the caller passes along.
 */
export function createBoxGesture({ onBegin, onChange, onEnd, onTitleClick }) {
  return createPointerGesture({
    threshold: BOX_THRESHOLD_PX,
    onPress: (e, press) => onBegin(press.data),
    onMove: (e, press, dx, dy) => {
      const { mode, start, scale } = press.data;
      onChange(boxRectFor(start, mode, dx, dy, scale), press.data);
    },
    onRelease: (e, press) => onEnd(true, press.data),
    onClick: (e, press) => {
      onEnd(false, press.data);
      if (press.data.title) onTitleClick(press.data);
    },
    onCancel: (e, press, was) => onEnd(was === 'dragging', press.data),
  });
}
