import { describe, expect, it } from 'vitest';
import { createPointerGesture } from '../../src/views/map/gestures/pointerGesture.js';
import { createGestureSlot } from '../../src/views/map/gestures/gestureSlot.js';

const ev = (x, y, pointerId = 1) => ({ clientX: x, clientY: y, pointerId });

// Three gestures of the real shape that write what reaches them into one log;
// "wire" also ends when the pointer capture is lost, the others ignore that.
function rig() {
  const log = [];
  const make = (name) =>
    createPointerGesture({
      threshold: 4,
      onPress: () => log.push(`${name} press`),
      onMove: (e) => log.push(`${name} move ${e.clientX}`),
      onRelease: () => log.push(`${name} release`),
      onClick: () => log.push(`${name} click`),
      onCancel: (e, press, was) => log.push(`${name} cancel ${was}`),
    });
  const wire = make('wire');
  wire.lostCapture = (e) => wire.cancel(e);
  const slot = createGestureSlot({ pan: make('pan'), card: make('card'), wire }, (name) => log.push(`slot ${name}`));
  return { slot, log };
}

// A script is a list of steps: [method, ...args]; `start` steps log whether they were taken.
function play(script) {
  const { slot, log } = rig();
  for (const [method, ...args] of script) {
    const answer = slot[method](...args);
    if (method === 'start') log.push(`${args[0]} ${answer ? 'started' : 'refused'}`);
  }
  return { log, active: slot.active };
}

describe('gesture slot', () => {
  it.each([
    ['a gesture cannot start while another is active, not even from another pointer',
      [['start', 'pan', ev(0, 0)], ['start', 'card', ev(5, 5)], ['start', 'wire', ev(9, 9, 2)], ['move', ev(10, 0)], ['up', ev(10, 0)]],
      ['pan press', 'slot pan', 'pan started', 'card refused', 'wire refused', 'pan move 10', 'pan release', 'slot idle'],
      'idle'],
    ['events go only to the active gesture; after it ends the next one may start',
      [['start', 'card', ev(0, 0)], ['move', ev(2, 0)], ['up', ev(2, 0)], ['start', 'wire', ev(0, 0)], ['move', ev(8, 0)]],
      ['card press', 'slot card', 'card started', 'card click', 'slot idle', 'wire press', 'slot wire', 'wire started', 'wire move 8'],
      'wire'],
    ['an idle slot passes nothing on',
      [['move', ev(8, 0)], ['up', ev(8, 0)], ['cancel', ev(8, 0)], ['lostCapture', ev(8, 0)], ['abort']],
      [],
      'idle'],
    ['another pointer\'s events do not end the active gesture',
      [['start', 'pan', ev(0, 0)], ['up', ev(0, 0, 2)], ['cancel', ev(0, 0, 2)], ['move', ev(6, 0)]],
      ['pan press', 'slot pan', 'pan started', 'pan move 6'],
      'pan'],
    ['a lost capture ends only a gesture that listens for it',
      [['start', 'pan', ev(0, 0)], ['lostCapture', ev(0, 0)], ['up', ev(0, 0)], ['start', 'wire', ev(0, 0)], ['move', ev(9, 0)], ['lostCapture', ev(9, 0)]],
      ['pan press', 'slot pan', 'pan started', 'pan click', 'slot idle', 'wire press', 'slot wire', 'wire started', 'wire move 9', 'wire cancel dragging', 'slot idle'],
      'idle'],
    ['a pointer cancel ends the active gesture',
      [['start', 'card', ev(0, 0)], ['move', ev(5, 0)], ['cancel', ev(5, 0)], ['start', 'pan', ev(0, 0)]],
      ['card press', 'slot card', 'card started', 'card move 5', 'card cancel dragging', 'slot idle', 'pan press', 'slot pan', 'pan started'],
      'pan'],
    ['abort ends the active gesture from outside the pointer (Escape)',
      [['start', 'wire', ev(0, 0)], ['abort'], ['move', ev(9, 0)]],
      ['wire press', 'slot wire', 'wire started', 'wire cancel pending', 'slot idle'],
      'idle'],
  ])('%s', (_label, script, log, active) => {
    expect(play(script)).toEqual({ log, active });
  });

  it('a gesture that does not take the press leaves the slot idle', () => {
    const refusing = { down: () => false, move() {}, up() {}, cancel() {}, isActive: () => false };
    const slot = createGestureSlot({ refusing });
    expect(slot.start('refusing', ev(0, 0))).toBe(false);
    expect(slot.isIdle()).toBe(true);
  });
});
