// The window of rows a virtual list renders: the visible rows plus a few
// above and below. Rows have a fixed height.

export const CARD_ROW_HEIGHT = 40;
export const VIRTUAL_OVERSCAN = 4;
export const VIRTUAL_THRESHOLD = 30;
export const DEFAULT_LIST_HEIGHT = 320;

export function visibleRowRange(count, scrollTop, viewHeight, rowHeight = CARD_ROW_HEIGHT, overscan = VIRTUAL_OVERSCAN) {
  const height = viewHeight > 0 ? viewHeight : DEFAULT_LIST_HEIGHT;
  const first = Math.max(0, Math.floor(scrollTop / rowHeight) - overscan);
  const last = Math.min(count, Math.ceil((scrollTop + height) / rowHeight) + overscan);
  return { start: first, end: Math.max(first, last) };
}
