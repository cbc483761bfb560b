// The workflow map: its states (the boxes), its transitions (the allowed moves) and
// the rules the map, the archive and the editor ask before they offer a move.
// Layout edits of a box are shown at once and written 300 ms after the last change
// of that box; the page shell flushes what is still queued before the window closes.
import { api } from '../bridge/api.js';
import { toAppError } from '../bridge/appError.js';
import { reportFailure } from './storeFailure.js';
import { RequestCounter, readLatest } from './latestRead.js';
import { numberOrZero } from './manualOrder.js';
import { asList, findById, insertAt, replaceAt, replaceOrAppend, withoutId } from './listEdits.js';

export const STATE_SAVE_DEBOUNCE_MS = 300;
// The one workflow the application keeps; also what a record without a workflow id is filed under.
export const DEFAULT_WORKFLOW_ID = 'default';
const DEFAULT_STATE_COLOR = '#6c7689';
const EMPTY_BOUNDS = { minX: 0, minY: 0, maxX: 800, maxY: 600, width: 800, height: 600 };

export function hasRole(state, role) {
  return Array.isArray(state?.role_flags) && state.role_flags.includes(role);
}

class WorkflowStore {
  workflowId = $state(DEFAULT_WORKFLOW_ID);
  states = $state.raw([]);
  transitions = $state.raw([]);
  loading = $state(false);
  error = $state('');

  #loads = new RequestCounter();
  // state id -> {state, previous, index}: what to save and what to put back if it fails
  #pendingSaves = new Map();
  #saveTimer = null;

  mapStates = $derived(this.states.filter((state) => hasRole(state, 'map_visible')));
  sinkStates = $derived(this.states.filter((state) => hasRole(state, 'sink')));
  boardStates = $derived([...this.mapStates, ...this.sinkStates]);
  nonSystemStates = $derived(this.states.filter((state) => !hasRole(state, 'system')));
  systemStateId = $derived(this.states.find((state) => hasRole(state, 'system'))?.id ?? 'wfstate_deleted');

  mapTransitions = $derived(
    this.transitions.filter((transition) => {
      if (transition.tier !== 'primary') return false;
      const source = this.findState(transition.from_state_id);
      const target = this.findState(transition.to_state_id);
      if (!source || !target || hasRole(source, 'sink') || hasRole(target, 'entry')) return false;
      const onBoard = (state) => hasRole(state, 'map_visible') || hasRole(state, 'sink');
      return onBoard(source) && onBoard(target);
    }),
  );

  stateBounds = $derived.by(() => {
    if (this.boardStates.length === 0) return { ...EMPTY_BOUNDS };
    let minX = Infinity;
    let minY = Infinity;
    let maxX = -Infinity;
    let maxY = -Infinity;
    for (const state of this.boardStates) {
      const x = numberOrZero(state.x);
      const y = numberOrZero(state.y);
      minX = Math.min(minX, x);
      minY = Math.min(minY, y);
      maxX = Math.max(maxX, x + numberOrZero(state.width));
      maxY = Math.max(maxY, y + numberOrZero(state.height));
    }
    return { minX, minY, maxX, maxY, width: maxX - minX, height: maxY - minY };
  });

  stateCentroid = $derived.by(() => {
    const board = this.boardStates;
    if (board.length === 0) return { x: 0, y: 0 };
    let sumX = 0;
    let sumY = 0;
    for (const state of board) {
      sumX += numberOrZero(state.x) + numberOrZero(state.width) / 2;
      sumY += numberOrZero(state.y) + numberOrZero(state.height) / 2;
    }
    return { x: sumX / board.length, y: sumY / board.length };
  });

  // `onTaken` runs as soon as a current answer has been taken, before anything is drawn from it.
  async load({ onTaken = null } = {}) {
    this.error = '';
    return readLatest(this.#loads, () => api.workflow.get(), {
      store: this,
      apply: (definition) => {
        this.workflowId = definition?.workflow_id || DEFAULT_WORKFLOW_ID;
        this.states = asList(definition?.states);
        this.transitions = asList(definition?.transitions);
        onTaken?.();
      },
      fail: (reason) => {
        this.error = reportFailure('[workflowStore.load]', reason).message;
      },
    });
  }

  // Shows the state at once. With `debounce` the save waits until 300 ms after the
  // last change of any state (a drag or resize sends many); without it the save runs
  // now and its failure reaches the caller. A failed save puts back what was shown before.
  upsertState(state, { debounce = false } = {}) {
    const index = this.states.findIndex((entry) => entry.id === state.id);
    const previous = index >= 0 ? this.states[index] : null;
    const shown = { ...state };
    this.states = index >= 0 ? replaceAt(this.states, index, shown) : [...this.states, shown];
    const entry = { state: shown, previous, index };

    if (debounce) {
      this.#pendingSaves.set(shown.id, entry);
      this.#restartSaveTimer();
      return Promise.resolve();
    }
    this.#pendingSaves.delete(shown.id);
    if (this.#pendingSaves.size === 0) this.#stopSaveTimer();
    return this.#saveEntry(entry);
  }

  hasPendingStateSaves() {
    return this.#pendingSaves.size > 0 || this.#saveTimer !== null;
  }

  // Writes every queued state now; the close request waits for this before the window goes.
  async flushStateSaves() {
    this.#stopSaveTimer();
    const failure = await this.#saveQueued();
    if (failure) throw failure.reason;
  }

  async removeState(stateId) {
    await api.workflow.deleteState(stateId);
    this.states = this.states.filter((state) => state.id !== stateId);
    this.transitions = this.transitions.filter(
      (transition) => transition.from_state_id !== stateId && transition.to_state_id !== stateId,
    );
  }

  async upsertTransition(transition) {
    const saved = await api.workflow.saveTransition({
      ...transition,
      workflow_id: transition.workflow_id || this.workflowId || DEFAULT_WORKFLOW_ID,
    });
    // The application keeps one row per pair of states, whatever id was sent.
    let at = this.transitions.findIndex(
      (entry) => entry.from_state_id === saved.from_state_id && entry.to_state_id === saved.to_state_id,
    );
    if (at < 0) at = this.transitions.findIndex((entry) => entry.id === saved.id);
    this.transitions = at < 0 ? [...this.transitions, saved] : replaceAt(this.transitions, at, saved);
    return saved;
  }

  async removeTransition(transitionId) {
    await api.workflow.deleteTransition(transitionId);
    this.transitions = this.transitions.filter((transition) => transition.id !== transitionId);
  }

  findState(id) {
    return findById(this.states, id);
  }

  // A reference may be a state id, a slug, or an id without its "wfstate_" prefix.
  resolveStateId(reference) {
    if (this.states.some((state) => state.id === reference)) return reference;
    const bySlug = this.states.find((state) => state.slug != null && state.slug === reference);
    if (bySlug) return bySlug.id;
    const prefixed = `wfstate_${reference}`;
    if (this.states.some((state) => state.id === prefixed)) return prefixed;
    return reference;
  }

  stateDisplayName(reference) {
    return this.findState(this.resolveStateId(reference))?.name || reference;
  }

  stateColor(reference) {
    return this.findState(this.resolveStateId(reference))?.color || DEFAULT_STATE_COLOR;
  }

  isProtectedState(state) {
    return hasRole(state, 'protected') || hasRole(state, 'system');
  }

  isEntryState(state) {
    return hasRole(state, 'entry');
  }

  isSinkState(state) {
    return hasRole(state, 'sink');
  }

  isSystemState(state) {
    return hasRole(state, 'system');
  }

  // Staying put is always allowed; the trash takes ideas from any non-system state;
  // every other move needs a transition from the source to the target.
  canTransitionTo(from, to) {
    const fromId = this.resolveStateId(from);
    const toId = this.resolveStateId(to);
    if (fromId === toId) return true;
    const target = this.findState(toId);
    if (target && hasRole(target, 'system')) {
      const source = this.findState(fromId);
      return Boolean(source) && !hasRole(source, 'system');
    }
    return this.transitions.some(
      (transition) => transition.from_state_id === fromId && transition.to_state_id === toId,
    );
  }

  transitionMeta(from, to) {
    const fromId = this.resolveStateId(from);
    const toId = this.resolveStateId(to);
    return (
      this.transitions.find(
        (transition) => transition.from_state_id === fromId && transition.to_state_id === toId,
      ) ?? null
    );
  }

  isDragTransition(from, to) {
    const meta = this.transitionMeta(from, to);
    return Boolean(meta) && meta.draggable === true && meta.tier === 'primary';
  }

  canConnect(from, to) {
    const source = this.findState(this.resolveStateId(from));
    const target = this.findState(this.resolveStateId(to));
    return Boolean(source) && !hasRole(source, 'sink') && Boolean(target) && !hasRole(target, 'entry');
  }

  #restartSaveTimer() {
    this.#stopSaveTimer();
    this.#saveTimer = setTimeout(() => {
      this.#saveTimer = null;
      // A failure is already in `error` and its box put back; nobody awaits the timer.
      this.#saveQueued();
    }, STATE_SAVE_DEBOUNCE_MS);
  }

  #stopSaveTimer() {
    if (this.#saveTimer !== null) {
      clearTimeout(this.#saveTimer);
      this.#saveTimer = null;
    }
  }

  // Takes and empties the queue, saves every entry in parallel and waits for all of
  // them, so every rollback has happened before the caller goes on. Answers the first
  // failure, or null.
  async #saveQueued() {
    const entries = [...this.#pendingSaves.values()];
    this.#pendingSaves.clear();
    if (entries.length === 0) return null;
    const outcomes = await Promise.allSettled(entries.map((entry) => this.#saveEntry(entry)));
    return outcomes.find((outcome) => outcome.status === 'rejected') ?? null;
  }

  async #saveEntry({ state, previous, index }) {
    try {
      const saved = await api.workflow.saveState(state);
      this.states = replaceOrAppend(this.states, saved);
      return saved;
    } catch (reason) {
      const others = withoutId(this.states, state.id);
      this.states = previous && index >= 0 ? insertAt(others, index, previous) : others;
      this.error = toAppError(reason).message;
      throw reason;
    }
  }
}

export const workflowStore = new WorkflowStore();
