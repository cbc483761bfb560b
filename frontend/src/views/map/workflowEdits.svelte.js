// Editing the workflow on the map: a wire that makes a transition, a pipe
// broken, a state made, saved or deleted. Every change goes through the
// workflow store; this keeps what the map shows of those edits (the selected
// pipe and box, the pipes just made, the pending rename, the state dialogs,
// the edge toast). `holdLayout(change)` runs a change of the states while the
// boxes stay where they are on screen.
import { toAppError } from '../../lib/bridge/appError.js';
import { DEFAULT_WORKFLOW_ID, workflowStore } from '../../lib/stores/workflow.svelte.js';
import { ideaMapStore } from '../../lib/stores/ideaMap.svelte.js';
import { makeStateId, makeTransitionId } from './ids.js';
import { FALLBACK_STATE_COLOR } from './safeColor.js';

export const NEW_STATE_NAME = 'New state';
export const NEW_STATE_SIZE = { width: 220, height: 160 };
export const NEW_STATE_SORT_ORDER = 999;
export const EMPHASIS_MS = 400;
export const EDGE_TOAST_MS = 2200;

export class WorkflowEdits {
  selectedEdgeId = $state(null);
  emphasized = $state([]); // pipes just made, lit for a moment
  selectedBoxId = $state(null); // the last wire source
  pendingRename = $state(null); // a state id whose box is to start editing its name
  editingState = $state(null); // the record StateEditor shows
  deletingState = $state(null); // {state, count} for the delete-state dialog
  edgeToast = $state({ text: '', serial: 0 });

  #t;
  #holdLayout;
  #toastTimer = null;

  constructor({ t, holdLayout }) {
    this.#t = t;
    this.#holdLayout = holdLayout;
  }

  get workflowId() {
    return workflowStore.workflowId || DEFAULT_WORKFLOW_ID;
  }

  selectedTransition() {
    return workflowStore.transitions.find((tr) => tr.id === this.selectedEdgeId) ?? null;
  }

  /** Deletes the transition and the one going the other way, this one first. */
  async breakTransition(transition) {
    if (!transition) return;
    const opposite = workflowStore.transitionMeta(transition.to_state_id, transition.from_state_id);
    const doomed = opposite
      ? [transition, opposite]
      : workflowStore.transitions.some((tr) => tr.id === transition.id)
        ? [transition]
        : [];
    for (const tr of doomed) {
      try {
        await workflowStore.removeTransition(tr.id);
        if (this.selectedEdgeId === tr.id) this.selectedEdgeId = null;
      } catch (err) {
        console.error('[workflowEdits.breakTransition]', err);
        return;
      }
    }
  }

  showEdgeToast(text) {
    clearTimeout(this.#toastTimer);
    this.edgeToast = { text, serial: this.edgeToast.serial + 1 };
    this.#toastTimer = setTimeout(() => (this.edgeToast = { ...this.edgeToast, text: '' }), EDGE_TOAST_MS);
  }

  /** A completed wire: a new primary transition, lit for a moment once saved. */
  async connect(from, to) {
    if (from === to || !workflowStore.canConnect(from, to)) return;
    if (workflowStore.transitionMeta(from, to)) {
      this.showEdgeToast(this.#t('ideas.connectExists'));
      return;
    }
    const record = {
      id: makeTransitionId(),
      workflow_id: this.workflowId,
      from_state_id: from,
      to_state_id: to,
      tier: 'primary',
      decision_type: null,
      requires_reason: false,
      requires_review: false,
      draggable: true,
    };
    try {
      const saved = await workflowStore.upsertTransition(record);
      const id = saved?.id ?? record.id;
      this.emphasized = [...this.emphasized, id];
      setTimeout(() => (this.emphasized = this.emphasized.filter((e) => e !== id)), EMPHASIS_MS);
    } catch (err) {
      console.error('[workflowEdits.connect]', err);
      this.showEdgeToast(toAppError(err).message || this.#t('ideas.connectFailed'));
    }
  }

  /** "New state here": a record at `point` (workflow coordinates) for StateEditor; nothing is saved yet. */
  newStateAt(point) {
    this.editingState = {
      id: makeStateId(),
      workflow_id: this.workflowId,
      slug: null,
      name: NEW_STATE_NAME,
      color: FALLBACK_STATE_COLOR,
      x: point.x,
      y: point.y,
      ...NEW_STATE_SIZE,
      role_flags: ['map_visible'],
      sort_order: NEW_STATE_SORT_ORDER,
      created_at: 0,
      updated_at: 0,
    };
  }

  async saveState(record) {
    const save = () => workflowStore.upsertState(record);
    // A new state appears where it was asked for, without the map jumping.
    const isNew = !workflowStore.findState(record.id);
    await (isNew ? this.#holdLayout(save) : save());
    this.editingState = null;
  }

  askDeleteState(state) {
    const count = (ideaMapStore.ideasByStatus[state.id]?.length ?? 0) + (ideaMapStore.sinkCounts[state.id] ?? 0);
    this.deletingState = { state, count };
  }

  async deleteState(state) {
    try {
      await this.#holdLayout(() => workflowStore.removeState(state.id));
      this.deletingState = null;
      ideaMapStore.reloadMapIdeas();
    } catch (err) {
      console.error('[workflowEdits.deleteState]', err);
    }
  }

  destroy() {
    clearTimeout(this.#toastTimer);
  }
}
