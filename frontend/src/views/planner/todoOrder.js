// The order of the active todos after a drag: the dragged todo leaves its place and takes the
// target's former index, so one dragged downwards lands after the target and one dragged
// upwards lands before it. Used by TodoWorkbench before it asks the store to reorder.
export function reorderIds(ids, draggedId, targetId) {
  const from = ids.indexOf(draggedId);
  const to = ids.indexOf(targetId);
  if (from < 0 || to < 0 || from === to) return [...ids];
  const next = [...ids];
  next.splice(from, 1);
  next.splice(to, 0, draggedId);
  return next;
}
