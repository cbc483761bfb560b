// The pointer gestures of the map canvas (pan, card drag, wire, box move and
// resize, minimap drag) and the one slot that says which of them holds the
// pointer (gestures/gestureSlot.js). The parts of the map only report where a
// press landed (`pressCanvas`, `pressCard`, `pressBoxBody`, `pressLayout`,
// `pressMinimap`); the canvas hands every later pointer event to `slot`. What
// a gesture means for the ideas and the workflow goes out through `on`.
import { localeStore } from '../../lib/stores/locale.svelte.js';
import { workflowStore } from '../../lib/stores/workflow.svelte.js';
import { pipeFarEnd } from './geometry.js';
import { createPanGesture, pressStartsPan } from './gestures/panGesture.js';
import { GHOST_OFFSET_PX, createCardDragGesture } from './gestures/cardDragGesture.js';
import { createWireController } from './gestures/WireController.js';
import { createBoxGesture } from './gestures/boxGesture.js';
import { createMinimapGesture } from './gestures/minimapGesture.js';
import { IDLE, createGestureSlot } from './gestures/gestureSlot.js';

export const BOUNCE_WITHOUT_TARGET_MS = 320;

// What a left press must not land on to pan: everything that is not empty canvas.
const NOT_EMPTY = '.map-card, .map-minimap, [data-state-id], .map-overlay';

/** What lies under a dragged card of state `cardState`: a box, or a pipe it may travel along. */
function probeAt(x, y, cardState) {
  const el = document.elementFromPoint(x, y);
  const stateBox = el?.closest?.('[data-state-id]');
  if (stateBox) return { key: stateBox.dataset.stateId, stateId: stateBox.dataset.stateId, pipeId: null };
  const hit = el?.closest?.('[data-pipe]');
  if (hit) {
    const pipe = { from: hit.dataset.from, to: hit.dataset.to, bidirectional: hit.dataset.bidi === 'true' };
    const far = pipeFarEnd(pipe, cardState);
    if (far) return { key: `pipe:${hit.dataset.edgeId}`, stateId: far, pipeId: hit.dataset.edgeId };
  }
  return { key: null, stateId: null, pipeId: null };
}

export class CanvasGestures {
  active = $state(IDLE); // the name of the gesture in the slot
  // card drag
  draggingId = $state(null);
  ghost = $state(null); // {title, x, y}
  dragHighlight = $state({}); // state id -> whether the card may be dropped there
  dragEmphasis = $state([]); // the pipe under the card
  // wire
  wirePreview = $state(null);
  wirePreviewValid = $state(false);
  wireTargetId = $state(null);
  // box move and resize
  liveRect = $state(null); // {id, x, y, width, height} of the box being moved or resized
  layoutPressId = $state(null); // the box pressed, until released

  slot;
  #view;
  #on;
  #dragFrom = null; // the dragged card's state, kept until the drop is probed

  /**
   * `view`: what the gestures read of the canvas: `navigator()`, `element()`,
   * `scale()`, `bbox()`, `boardStates()`, `layoutPoint(x, y)`, and the world
   * frozen by `freezeWorld()` until `endLayoutDrag(node, rect)` (rect null when
   * the box did not move). `on`: `clearEdgeSelection()`, `hoverCancel()`,
   * `cardClick(idea)`, `cardToggle(idea)`, `drop(ideaId, from, to)`,
   * `bounce(ideaId, ms)`, `selectBox(id)`, `connect(from, to)`, `openList(id)`.
   */
  constructor(view, on) {
    this.#view = view;
    this.#on = on;
    const navigator = () => view.navigator();

    const card = createCardDragGesture({
      probe: (x, y) => probeAt(x, y, this.#dragFrom),
      onActivate: (press, e) => {
        view.element().setPointerCapture?.(e.pointerId);
        this.draggingId = press.data.idea.id;
        const title = press.data.idea.title || localeStore.t('ideas.newIdea');
        this.ghost = { title, x: e.clientX + GHOST_OFFSET_PX, y: e.clientY + GHOST_OFFSET_PX };
      },
      onGhost: (x, y) => this.ghost && (this.ghost = { ...this.ghost, x, y }),
      onHover: (result) => {
        if (!result?.stateId) {
          this.dragHighlight = {};
          this.dragEmphasis = [];
          return;
        }
        this.dragHighlight = { [result.stateId]: workflowStore.isDragTransition(this.#dragFrom, result.stateId) };
        this.dragEmphasis = result.pipeId ? [result.pipeId] : [];
      },
      onDrop: (result, press) => {
        const { idea, state } = press.data;
        if (result?.stateId) on.drop(idea.id, state, result.stateId);
        else on.bounce(idea.id, BOUNCE_WITHOUT_TARGET_MS);
      },
      onClick: (press) => on.cardClick(press.data.idea),
      onEnd: () => {
        this.draggingId = null;
        this.ghost = null;
        this.dragHighlight = {};
        this.dragEmphasis = [];
        this.#dragFrom = null;
      },
    });

    const wire = createWireController({
      getStates: () => view.boardStates(),
      getBbox: () => view.bbox(),
      clientToMapPoint: (x, y) => view.layoutPoint(x, y),
      targetAtDom: (x, y) => document.elementFromPoint(x, y)?.closest?.('[data-state-id]')?.dataset.stateId ?? null,
      onPreviewChange: (p, valid) => {
        this.wirePreview = p;
        this.wirePreviewValid = valid;
      },
      onHighlightChange: (id) => (this.wireTargetId = id),
      canConnect: (from, to) => workflowStore.canConnect(from, to),
      onComplete: (from, to) => on.connect(from, to),
    });

    const box = createBoxGesture({
      onBegin: ({ id }) => {
        this.layoutPressId = id;
        view.freezeWorld();
      },
      onChange: (rect, { id }) => (this.liveRect = { id, ...rect }),
      onEnd: (moved, { id }) => {
        const rect = this.liveRect;
        const node = view.boardStates().find((s) => s.id === id);
        this.layoutPressId = null;
        this.liveRect = null;
        view.endLayoutDrag(node, moved && node && rect?.id === id ? rect : null);
      },
      onTitleClick: ({ id }) => on.openList(id),
    });

    const minimap = createMinimapGesture(navigator);
    // Losing the capture ends a minimap drag as its release does.
    minimap.lostCapture = (e) => minimap.cancel(e);

    this.slot = createGestureSlot(
      {
        pan: createPanGesture(navigator),
        card,
        wire: {
          down: (e, stateId) => wire.beginWire(stateId, e),
          move: (e) => wire.handlePointerMove(e),
          up: (e) => wire.handlePointerUp(e),
          cancel: (e) => (e ? wire.handlePointerCancel(e) : wire.cancel()),
          lostCapture: (e) => wire.handleLostPointerCapture(e),
          isActive: () => wire.isActive(),
        },
        box,
        minimap,
      },
      (name) => (this.active = name),
    );
  }

  // A press reaches the canvas after the card, box or minimap under it had
  // their say: if one of them started its gesture, the slot is no longer idle.
  pressCanvas(e) {
    if (!this.slot.isIdle()) return;
    // A pipe takes its own clicks; a box's name field is for typing.
    if (e.target.closest('[data-pipe], .state-node-name')) return;
    if (!pressStartsPan(e.button, !e.target.closest(NOT_EMPTY))) return;
    if (e.button === 0) this.#on.clearEdgeSelection();
    if (e.button === 1) e.preventDefault();
    this.#view.element().setPointerCapture?.(e.pointerId);
    this.slot.start('pan', e);
  }

  pressCard(idea, state, e) {
    if (e.button !== 0 || !this.slot.isIdle()) return;
    if (e.ctrlKey || e.metaKey) {
      this.#on.cardToggle(idea);
      return;
    }
    this.#on.hoverCancel();
    this.#view.navigator()?.cancelInertia();
    this.#dragFrom = state;
    this.slot.start('card', e, { idea, state });
  }

  /** A press on the empty card area of a box that may be a wire's source. */
  pressBoxBody(stateId, e) {
    if (!this.slot.isIdle()) return;
    this.#view.navigator()?.cancelInertia();
    this.#on.selectBox(stateId);
    e.currentTarget?.setPointerCapture?.(e.pointerId);
    this.slot.start('wire', e, stateId);
  }

  /** A press on a box's header or title (mode "move") or on a corner handle (its mode). */
  pressLayout(node, mode, title, e) {
    if (!this.slot.isIdle()) return;
    e.currentTarget.setPointerCapture?.(e.pointerId);
    const start = {
      x: Number(node.x) || 0,
      y: Number(node.y) || 0,
      width: Number(node.width) || 0,
      height: Number(node.height) || 0,
    };
    this.slot.start('box', e, { id: node.id, mode, title, scale: this.#view.scale(), start });
  }

  pressMinimap(e) {
    if (!this.#view.navigator() || !this.slot.isIdle()) return;
    e.currentTarget.setPointerCapture?.(e.pointerId);
    this.slot.start('minimap', e);
  }

  /** Ends a wire in progress (Escape, a right-click); answers whether there was one. */
  cancelWire() {
    if (this.slot.active !== 'wire') return false;
    this.slot.abort();
    return true;
  }
}
