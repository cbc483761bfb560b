// The selections around the Markdown operations applied to one text area. The engine's undo
// puts the text back but selects only the range it replaced (and its redo only places the
// caret), so the editor looks here, on an undo or redo, for the operation whose text matches
// and restores the selection the user had before it, or the one the operation made.

const KEPT = 200;

export function createSelectionHistory() {
  const entries = []; // { before, after: { text, start, end }, undone }

  function latest(undone, matches) {
    for (let index = entries.length - 1; index >= 0; index -= 1) {
      const entry = entries[index];
      if (entry.undone === undone && matches(entry)) return entry;
    }
    return null;
  }

  return {
    record(before, after) {
      entries.push({ before, after, undone: false });
      if (entries.length > KEPT) entries.shift();
    },
    // The text area shows `text` after an undo: the selection to restore, or null.
    afterUndo(text) {
      const entry = latest(false, (candidate) => candidate.before.text === text);
      if (!entry) return null;
      entry.undone = true;
      return { start: entry.before.start, end: entry.before.end };
    },
    afterRedo(text) {
      const entry = latest(true, (candidate) => candidate.after.text === text);
      if (!entry) return null;
      entry.undone = false;
      return { start: entry.after.start, end: entry.after.end };
    },
  };
}
