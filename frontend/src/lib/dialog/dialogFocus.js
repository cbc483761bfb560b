// Keyboard focus for a modal dialog, as a Svelte action on the element with role "dialog"
// (`use:dialogFocus`). Every dialog of the page uses it, so each one hears Escape and Tab from
// the moment it opens, and the user goes on where they were once it closes. The right-click
// menus take and give back the focus the same way (`use:menuFocus`).
//
// On opening the dialog takes the focus: the control marked `data-autofocus` (its text selected
// when the mark is "select"), else its first enabled control, else the dialog itself (which then
// needs tabindex="-1"). On closing the focus goes back to the element that held it before, when
// that element is still on the page and the focus has not moved on to something else meanwhile.

const CONTROLS = 'button, [href], input, select, textarea, [tabindex]:not([tabindex="-1"])';

function usable(el) {
  return !el.disabled && !(el instanceof HTMLInputElement && el.type === 'hidden');
}

function initialTarget(dialog) {
  const marked = dialog.querySelector('[data-autofocus]');
  if (marked && usable(marked)) return marked;
  for (const el of dialog.querySelectorAll(CONTROLS)) {
    if (usable(el)) return el;
  }
  return dialog;
}

// The focus "left with the dialog" when it is still inside it, or fell back to the body because
// the focused control was removed with it.
function focusLeftWith(dialog) {
  const active = document.activeElement;
  return !active || active === document.body || dialog.contains(active);
}

export function dialogFocus(dialog) {
  const returnTo = document.activeElement;
  const target = initialTarget(dialog);
  target.focus();
  if (target.dataset?.autofocus === 'select' && typeof target.select === 'function') target.select();

  return {
    destroy() {
      if (!focusLeftWith(dialog)) return;
      if (returnTo && returnTo !== document.body && returnTo.isConnected && typeof returnTo.focus === 'function') {
        returnTo.focus({ preventScroll: true });
      }
    },
  };
}

// A menu's first item takes the focus, as a dialog's first control does.
export const menuFocus = dialogFocus;
