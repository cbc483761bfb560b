// The web view's own context menu (reload, inspect, …) is no part of the application: it opens
// only inside text fields, where copy and paste live. Views with menus of their own prevent the
// default themselves, and this rule then leaves the event alone.
function isEditable(target) {
  if (!(target instanceof Element)) return false;
  return target.closest('input, textarea, [contenteditable=""], [contenteditable="true"]') !== null;
}

export function installContextMenuRule(win = window) {
  win.addEventListener('contextmenu', (event) => {
    if (event.defaultPrevented) return;
    if (!isEditable(event.target)) event.preventDefault();
  });
}
