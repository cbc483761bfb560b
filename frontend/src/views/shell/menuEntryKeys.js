// The keys inside an open menu: which entry the focus goes to for a key, given the focused
// entry's index (-1 when no entry holds the focus) and the number of entries. ArrowDown and
// ArrowUp go round at the ends; Home and End go to the first and the last. Null for any other key.

export function menuEntryStep(key, index, count) {
  if (count <= 0) return null;
  switch (key) {
    case 'ArrowDown':
      return index < 0 ? 0 : (index + 1) % count;
    case 'ArrowUp':
      return index < 0 ? count - 1 : (index - 1 + count) % count;
    case 'Home':
      return 0;
    case 'End':
      return count - 1;
    default:
      return null;
  }
}

// Enter and Space choose the focused entry.
export const isChooseKey = (key) => key === 'Enter' || key === ' ';
