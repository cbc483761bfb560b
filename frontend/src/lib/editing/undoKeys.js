// Undo and redo by key in the page's text fields. WebKitGTK binds no key to its undo history,
// though `execCommand('undo')` reaches it; chromium binds Ctrl+Z itself. The keys are therefore
// taken the same way in both engines: the default is prevented (so chromium does not undo a
// second time) and the editing command runs on the history the engine keeps for the page.

const TEXT_INPUT_TYPES = new Set(['text', 'search', 'url', 'email', 'tel', 'password', 'number']);

function isWritableTextField(target) {
  if (typeof HTMLElement === 'undefined' || !(target instanceof HTMLElement)) return false;
  if (target.readOnly || target.disabled) return false;
  if (target.localName === 'textarea') return true;
  return target.localName === 'input' && TEXT_INPUT_TYPES.has(target.type);
}

// 'undo' for Mod+Z, 'redo' for Mod+Shift+Z and Mod+Y, else null; Mod is Ctrl or ⌘, Alt unheld.
export function undoKeyCommand(event) {
  if (!(event.ctrlKey || event.metaKey) || event.altKey || event.isComposing) return null;
  const key = event.key.length === 1 ? event.key.toLowerCase() : '';
  if (key === 'z') return event.shiftKey ? 'redo' : 'undo';
  if (key === 'y' && !event.shiftKey) return 'redo';
  return null;
}

export function installUndoKeys(win = window) {
  win.addEventListener('keydown', (event) => {
    // A view that took the key for itself keeps it.
    if (event.defaultPrevented || !isWritableTextField(event.target)) return;
    const command = undoKeyCommand(event);
    if (!command) return;
    event.preventDefault();
    win.document.execCommand(command);
  });
}
