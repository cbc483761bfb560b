// The key that opens an item's own menu from the keyboard: the Menu key ("ContextMenu") or
// Shift+F10. An item (a card, a tile, an archive row, a todo) takes the key itself and opens its
// menu at its bottom-left corner. Left to the engine, the key becomes a right-click that WebKitGTK
// aims just below the focused element, where it lands on what holds it (a card's state box).

export function isMenuKey(event) {
  if (event.ctrlKey || event.altKey || event.metaKey) return false;
  return event.key === 'ContextMenu' || (event.key === 'F10' && event.shiftKey);
}

// Where the menu of `element` opens: its bottom-left corner, in window coordinates, given as a
// pointer event gives them, so the views place it as they place a right-click's.
export function menuKeyPoint(element) {
  const box = element.getBoundingClientRect();
  return { clientX: Math.round(box.left), clientY: Math.round(box.bottom) };
}

// The keydown handler of an item: on the menu key, `open(point)` and nothing else happens (the
// engine opens no menu of its own, the map pans no view).
export function onMenuKey(event, open) {
  if (!isMenuKey(event)) return false;
  event.preventDefault();
  event.stopPropagation();
  open(menuKeyPoint(event.currentTarget));
  return true;
}
