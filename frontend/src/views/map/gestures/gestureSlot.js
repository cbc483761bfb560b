// The one pointer gesture the map runs at a time. The canvas keeps a single
// slot that is idle or names the active gesture (pan, card, wire, box,
// minimap); a gesture starts only from idle, every later pointer event goes to
// the active gesture alone, and the slot is idle again as soon as that gesture
// is. So a press that starts a card drag can never also start a pan, and a
// second pointer cannot start anything while the first one holds the map.
//
// A gesture is {down(e, data), move(e), up(e), cancel(e?), lostCapture?(e),
// isActive()}; `cancel()` without an event ends it whatever pointer pressed.
// A gesture without `lostCapture` ignores the loss of the pointer capture.

export const IDLE = 'idle';

export function createGestureSlot(gestures, onChange = () => {}) {
  let active = IDLE;

  const become = (name) => {
    if (name === active) return;
    active = name;
    onChange(name);
  };
  const settle = () => {
    if (active !== IDLE && !gestures[active].isActive()) become(IDLE);
  };
  const route = (method) => (e) => {
    if (active === IDLE) return;
    gestures[active][method]?.(e);
    settle();
  };

  return {
    get active() {
      return active;
    },
    isIdle: () => active === IDLE,
    /** Starts gesture `name` with the press `e` when the slot is idle; answers whether it runs. */
    start(name, e, data) {
      if (active !== IDLE) return false;
      gestures[name].down(e, data);
      if (gestures[name].isActive()) become(name);
      return active === name;
    },
    move: route('move'),
    up: route('up'),
    cancel: route('cancel'),
    lostCapture: route('lostCapture'),
    /** Ends the active gesture from outside the pointer (Escape, a right-click). */
    abort() {
      if (active === IDLE) return;
      gestures[active].cancel();
      settle();
    },
  };
}
