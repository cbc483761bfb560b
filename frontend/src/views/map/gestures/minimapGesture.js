// Minimap drag: the view follows the pointer over the minimap, scaled up to
// the world; released, the pan is committed without coasting.

import { createPointerGesture } from './pointerGesture.js';

export const MINIMAP_THRESHOLD_PX = 0;

export function createMinimapGesture(navigator) {
  return createPointerGesture({
    threshold: MINIMAP_THRESHOLD_PX,
    onPress: (e) => navigator().beginMinimapDrag(e.clientX, e.clientY),
    onMove: (e) => navigator().updateMinimapDrag(e.clientX, e.clientY),
    onRelease: () => navigator().endMinimapDrag(),
    onClick: () => navigator().endMinimapDrag(),
    onCancel: () => navigator().endMinimapDrag(),
  });
}
