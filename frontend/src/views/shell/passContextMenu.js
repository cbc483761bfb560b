// A right-click on a menu's backdrop closes the menu and hands the right-click
// to whatever lies beneath, so a right-click on another card opens its menu at once.

export function passContextMenuThrough(backdrop, event) {
  const { clientX, clientY } = event;
  const before = backdrop.style.pointerEvents;
  backdrop.style.pointerEvents = 'none';
  const beneath = document.elementFromPoint(clientX, clientY);
  backdrop.style.pointerEvents = before;
  if (!beneath) return;
  beneath.dispatchEvent(
    new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX, clientY, button: 2, buttons: 2 }),
  );
}
