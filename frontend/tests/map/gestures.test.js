import { describe, expect, it, vi } from 'vitest';
import { createPointerGesture } from '../../src/views/map/gestures/pointerGesture.js';
import { createBoxGesture } from '../../src/views/map/gestures/boxGesture.js';
import { createCardDragGesture } from '../../src/views/map/gestures/cardDragGesture.js';
import { createWireController } from '../../src/views/map/gestures/WireController.js';

const ev = (x, y, pointerId = 1) => ({ clientX: x, clientY: y, pointerId });

describe('pointer gesture', () => {
  it('stays pending below the threshold, then drags, then is idle', () => {
    const calls = [];
    const g = createPointerGesture({
      threshold: 4,
      onStart: () => calls.push('start'),
      onMove: (e, p, dx) => calls.push(`move ${dx}`),
      onRelease: () => calls.push('release'),
      onClick: () => calls.push('click'),
    });
    g.down(ev(0, 0));
    g.move(ev(3, 0));
    expect(g.phase).toBe('pending');
    g.move(ev(0, 4));
    expect(g.phase).toBe('dragging');
    g.move(ev(1, 0, 2)); // another pointer
    g.up(ev(1, 0, 2));
    expect(g.phase).toBe('dragging');
    g.up(ev(0, 4));
    expect(g.phase).toBe('idle');
    expect(calls).toEqual(['start', 'move 0', 'release']);
  });

  it('a release while pending is a click; a second press is refused while active', () => {
    const onClick = vi.fn();
    const g = createPointerGesture({ threshold: 4, onClick });
    expect(g.down(ev(0, 0))).toBe(true);
    expect(g.down(ev(9, 9, 2))).toBe(false);
    g.move(ev(2, 2));
    g.up(ev(2, 2));
    expect(onClick).toHaveBeenCalledTimes(1);
  });
});

describe('box gesture', () => {
  const start = { x: 100, y: 100, width: 220, height: 160 };
  function run(data, moves) {
    const log = { changes: [], end: [], title: 0, begin: 0 };
    const g = createBoxGesture({
      onBegin: () => log.begin++,
      onChange: (r) => log.changes.push(r),
      onEnd: (moved) => log.end.push(moved),
      onTitleClick: () => log.title++,
    });
    g.down(ev(0, 0), data);
    for (const [x, y] of moves) g.move(ev(x, y));
    const [x, y] = moves.at(-1) ?? [0, 0];
    g.up(ev(x, y));
    return log;
  }
  it.each([
    ['title click under 4 px opens the list', { mode: 'move', start, scale: 1, title: true }, [[2, 1]],
      { changes: [], end: [false], title: 1 }],
    ['title drag moves the box', { mode: 'move', start, scale: 1, title: true }, [[10, 0]],
      { changes: [{ ...start, x: 110 }], end: [true], title: 0 }],
    ['header move divides by the scale', { mode: 'move', start, scale: 2, title: false }, [[10, 20]],
      { changes: [{ ...start, x: 105, y: 110 }], end: [true], title: 0 }],
    ['nw resize to below the minimum', { mode: 'nw', start, scale: 1, title: false }, [[400, 400]],
      { changes: [{ x: 200, y: 180, width: 120, height: 80 }], end: [true], title: 0 }],
  ])('%s', (_l, data, moves, want) => {
    expect(run(data, moves)).toMatchObject({ ...want, begin: 1 });
  });
});

describe('card drag', () => {
  function rig() {
    let time = 0;
    const log = [];
    let under = { key: null };
    const g = createCardDragGesture({
      probe: () => {
        log.push('probe');
        return under;
      },
      onActivate: () => log.push('activate'),
      onGhost: (x, y) => log.push(`ghost ${x},${y}`),
      onHover: (r) => log.push(`hover ${r?.key}`),
      onDrop: (r) => log.push(`drop ${r?.key}`),
      onClick: () => log.push('click'),
      onEnd: () => log.push('end'),
      now: () => time,
    });
    return { g, log, at: (ms) => (time = ms), put: (r) => (under = r) };
  }

  it('a move under 4 px is a click', () => {
    const r = rig();
    r.g.down(ev(0, 0), { id: 'i1' });
    r.g.move(ev(2, 2));
    r.g.up(ev(2, 2));
    expect(r.log).toEqual(['end', 'click']);
  });

  it('probes at most every 32 ms and reports only key changes', () => {
    const r = rig();
    r.g.down(ev(0, 0), { id: 'i1' });
    r.put({ key: 'wfstate_review' });
    r.at(100);
    r.g.move(ev(10, 0));
    r.at(110);
    r.g.move(ev(20, 0));
    r.at(140);
    r.g.move(ev(30, 0));
    r.put({ key: null });
    r.at(150);
    r.g.move(ev(40, 0));
    r.g.up(ev(40, 0));
    expect(r.log).toEqual([
      'activate',
      'ghost 22,12', 'probe', 'hover wfstate_review',
      'ghost 32,12',
      'ghost 42,12', 'probe',
      'ghost 52,12',
      'probe', 'end', 'drop null',
    ]);
  });
});

describe('wire controller', () => {
  // Three boxes in a row; "inbox" is an entry state and cannot be a target.
  const states = [
    { id: 'inbox', x: 0, y: 0, width: 100, height: 100 },
    { id: 'active', x: 200, y: 0, width: 100, height: 100 },
    { id: 'review', x: 400, y: 0, width: 100, height: 100 },
  ];
  function rig(dom = () => null) {
    const log = { complete: [], cancel: 0, dismiss: 0, previews: [], highlights: [] };
    const wire = createWireController({
      getStates: () => states,
      getBbox: () => ({ minX: 0, minY: 0 }),
      clientToMapPoint: (x, y) => ({ x, y }),
      targetAtDom: dom,
      onPreviewChange: (p, valid) => log.previews.push(p && { ...p, valid }),
      onHighlightChange: (id) => log.highlights.push(id),
      canConnect: (from, to) => to !== 'inbox' && from !== to,
      onComplete: (from, to) => log.complete.push([from, to]),
      onCancel: () => log.cancel++,
      onDismiss: () => log.dismiss++,
    });
    return { wire, log };
  }

  it('a release under 4 px is dismissed', () => {
    const r = rig();
    r.wire.beginWire('active', ev(250, 50));
    r.wire.handlePointerMove(ev(252, 51));
    r.wire.handlePointerUp(ev(252, 51));
    expect(r.log).toMatchObject({ complete: [], cancel: 0, dismiss: 1 });
    expect(r.wire.isActive()).toBe(false);
  });

  it('completes onto a valid box', () => {
    const r = rig();
    r.wire.beginWire('active', ev(250, 50));
    r.wire.handlePointerMove(ev(450, 50));
    expect(r.log.previews.at(-1)).toEqual({ from: { x: 300, y: 50 }, to: { x: 400, y: 50 }, valid: true });
    expect(r.log.highlights.at(-1)).toBe('review');
    r.wire.handlePointerUp(ev(450, 50));
    expect(r.log.complete).toEqual([['active', 'review']]);
    expect(r.log.previews.at(-1)).toBeNull();
  });

  it('shows an invalid preview into the entry state and cancels on release', () => {
    const r = rig();
    r.wire.beginWire('active', ev(250, 50));
    r.wire.handlePointerMove(ev(50, 50));
    expect(r.log.previews.at(-1).valid).toBe(false);
    expect(r.log.highlights.at(-1)).toBeNull();
    r.wire.handlePointerUp(ev(50, 50));
    expect(r.log).toMatchObject({ complete: [], cancel: 1 });
  });

  it('keeps a target within 64 px and drops it further away', () => {
    const r = rig();
    r.wire.beginWire('active', ev(250, 50));
    r.wire.handlePointerMove(ev(450, 50));
    r.wire.handlePointerMove(ev(450, 160)); // 60 px below review
    expect(r.log.highlights.at(-1)).toBe('review');
    expect(r.log.previews.at(-1).valid).toBe(false);
    r.wire.handlePointerUp(ev(450, 160));
    expect(r.log.complete).toEqual([['active', 'review']]);

    r.wire.beginWire('active', ev(250, 50));
    r.wire.handlePointerMove(ev(450, 50));
    r.wire.handlePointerMove(ev(450, 170));
    expect(r.log.highlights.at(-1)).toBeNull();
    r.wire.handlePointerUp(ev(450, 170));
    expect(r.log.cancel).toBe(1);
  });

  it('released over its own box far from others, it is cancelled', () => {
    const r = rig((x) => (x < 300 && x > 200 ? 'active' : null));
    r.wire.beginWire('active', ev(250, 50));
    r.wire.handlePointerMove(ev(280, 90));
    r.wire.handlePointerUp(ev(280, 90));
    expect(r.log).toMatchObject({ complete: [], cancel: 1 });
  });

  it('capture loss dismisses a pending wire and cancels a dragging one; beginWire cancels the last', () => {
    const r = rig();
    r.wire.beginWire('active', ev(250, 50));
    r.wire.handleLostPointerCapture(ev(250, 50));
    expect(r.log.dismiss).toBe(1);
    r.wire.beginWire('active', ev(250, 50));
    r.wire.handlePointerMove(ev(350, 50));
    r.wire.beginWire('review', ev(450, 50));
    expect(r.log.cancel).toBe(1);
    r.wire.handlePointerCancel(ev(450, 50));
    expect(r.log.dismiss).toBe(2);
  });
});
