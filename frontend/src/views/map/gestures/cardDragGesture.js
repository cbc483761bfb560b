// Dragging an idea card. Pending until the pointer has gone 4 px (a release
// before that is a click that selects the card); then active: the ghost
// follows the pointer and what lies under it is probed at most every 32 ms,
// the highlights changing only when the hover key changes.

import { createPointerGesture } from './pointerGesture.js';

export const CARD_DRAG_THRESHOLD_PX = 4;
export const CARD_PROBE_INTERVAL_MS = 32;
export const GHOST_OFFSET_PX = 12;

/**
 * `probe(x, y)` answers {key, ...} for the element under the pointer (key null
 * when nothing); `onHover(result)` runs when the key changes; `onActivate(press)`,
 * `onGhost(x, y)`, `onDrop(result, press)`, `onClick(press)` and `onEnd()` as named.
 */
export function createCardDragGesture({
  probe,
  onActivate,
  onGhost,
  onHover,
  onDrop,
  onClick,
  onEnd,
  now = () => performance.now(),
}) {
  let lastProbe = -Infinity;
  let hoverKey = null;

  const look = (x, y) => {
    lastProbe = now();
    const result = probe(x, y);
    const key = result?.key ?? null;
    if (key !== hoverKey) {
      hoverKey = key;
      onHover(result);
    }
    return result;
  };
  const finish = () => {
    lastProbe = -Infinity;
    hoverKey = null;
    onEnd();
  };

  const gesture = createPointerGesture({
    threshold: CARD_DRAG_THRESHOLD_PX,
    onPress: () => {
      hoverKey = null;
    },
    onStart: (e, press) => onActivate(press, e),
    onMove: (e) => {
      onGhost(e.clientX + GHOST_OFFSET_PX, e.clientY + GHOST_OFFSET_PX);
      if (now() - lastProbe >= CARD_PROBE_INTERVAL_MS) look(e.clientX, e.clientY);
    },
    onRelease: (e, press) => {
      const result = probe(e.clientX, e.clientY);
      finish();
      onDrop(result, press);
    },
    onClick: (e, press) => {
      finish();
      onClick(press);
    },
    onCancel: () => finish(),
  });
  return Object.assign(gesture, { hoverKey: () => hoverKey });
}
