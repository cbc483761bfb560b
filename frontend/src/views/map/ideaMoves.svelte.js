// Moving and deleting ideas from the map and the lists: the card selection
// and the bulk bar, a drop or a menu's Move to (by MoveController's rules),
// StatusModal for a reason or a deletion, and the flash, bounce and hint of an
// illegal drop. Every change goes through the idea stores.
import { showToast } from '../../lib/stores/toast.svelte.js';
import { workflowStore } from '../../lib/stores/workflow.svelte.js';
import { ideaStore } from '../../lib/stores/ideas.svelte.js';
import { ideaMapStore } from '../../lib/stores/ideaMap.svelte.js';
import { createIdeaDeletion, createMoveController } from './MoveController.js';
import { showMapError } from './mapErrorToast.js';

export const ILLEGAL_FLASH_MS = 500;
export const ILLEGAL_HINT_MS = 2800;

const closedModal = { open: false, mode: 'status', status: '', value: '', ideaIds: [], fromStatus: null, hint: '' };

export class IdeaMoves {
  // the multi-selection (in the order of selection) and the single selected card
  selectedIds = $state([]);
  singleSelectedId = $state(null);
  bulkTarget = $state('');
  bulkBusy = $state(false);
  deleting = $state(false);
  modal = $state({ ...closedModal }); // what StatusModal shows
  bouncingId = $state(null);
  flashStateId = $state(null);
  hintVisible = $state(false);

  #t;
  #pendingMove = null; // {ideaId, to}: the move waiting for StatusModal
  #flashTimer = null;
  #hintTimer = null;
  #mover;
  #deletion;

  constructor({ t }) {
    this.#t = t;
    this.#mover = createMoveController({
      transitionMeta: (a, b) => workflowStore.transitionMeta(a, b),
      canTransitionTo: (a, b) => workflowStore.canTransitionTo(a, b),
      isDragTransition: (a, b) => workflowStore.isDragTransition(a, b),
      stateDisplayName: (id) => workflowStore.stateDisplayName(id),
      t,
      moveIdea: (id, target, reason) => ideaMapStore.moveIdea(id, target, reason),
      showToast,
      notifyError: showMapError,
      getMoveError: () => ideaMapStore.error,
      requestReason: (ideaId, from, to) => {
        this.#pendingMove = { ideaId, to };
        this.modal = { ...closedModal, open: true, status: to, ideaIds: [ideaId], fromStatus: from };
      },
      onIllegalDrop: (ideaId, target) => {
        this.bounce(ideaId, ILLEGAL_FLASH_MS, target);
        clearTimeout(this.#hintTimer);
        this.hintVisible = true;
        this.#hintTimer = setTimeout(() => (this.hintVisible = false), ILLEGAL_HINT_MS);
      },
    });
    this.#deletion = createIdeaDeletion({
      deleteIdea: (id, reason) => ideaStore.delete(id, reason),
      getError: () => ideaStore.error,
      removeIdeaLocal: (id) => ideaMapStore.removeIdeaLocal(id),
      notifyError: showMapError,
      showToast,
      t,
      onFinished: () => this.clearSelection(),
    });
  }

  clearSelection() {
    this.selectedIds = [];
    this.singleSelectedId = null;
    this.bulkTarget = '';
  }

  toggleSelected(idea) {
    this.singleSelectedId = null;
    const ids = this.selectedIds;
    this.selectedIds = ids.includes(idea.id) ? ids.filter((id) => id !== idea.id) : [...ids, idea.id];
  }

  selectSingle(idea) {
    this.selectedIds = [];
    this.bulkTarget = '';
    this.singleSelectedId = idea.id;
  }

  /** Shakes the card for `ms`; with `flashStateId` that box flashes as long. */
  bounce(ideaId, ms, flashStateId = null) {
    clearTimeout(this.#flashTimer);
    this.bouncingId = ideaId;
    if (flashStateId) this.flashStateId = flashStateId;
    this.#flashTimer = setTimeout(() => {
      this.bouncingId = null;
      if (flashStateId) this.flashStateId = null;
    }, ms);
  }

  drop(ideaId, from, target) {
    this.#mover.beginIdeaDrop(ideaId, from, target);
  }

  moveTo(idea, target) {
    this.#mover.performMove(idea.id, idea.workflow_state_id, target);
  }

  askDelete(ids) {
    if (ids.length === 0) return;
    this.#pendingMove = null;
    this.modal = { ...closedModal, open: true, mode: 'delete', status: workflowStore.systemStateId, ideaIds: ids };
  }

  closeModal() {
    this.modal = { ...this.modal, open: false };
    this.#pendingMove = null;
  }

  async confirmModal() {
    const { mode, value, ideaIds, status: target } = this.modal;
    const move = this.#pendingMove;
    this.closeModal();
    if (mode === 'delete') {
      if (this.deleting) return;
      this.deleting = true;
      try {
        await this.#deletion.run(ideaIds, value);
      } finally {
        this.deleting = false;
      }
      return;
    }
    if (move) await this.#mover.confirmMove(move.ideaId, target, value);
  }

  async bulkMove() {
    if (!this.bulkTarget || this.bulkBusy || this.deleting) return;
    const ids = [...this.selectedIds];
    const target = this.bulkTarget;
    this.bulkBusy = true;
    try {
      const moved = await ideaMapStore.bulkMoveIdeas(ids, target, '');
      showToast({
        message: this.#t('ideas.bulkMoved', {
          moved: Number(moved) || 0,
          total: ids.length,
          status: workflowStore.stateDisplayName(target),
        }),
        type: 'success',
      });
      this.clearSelection();
    } catch {
      showMapError('', () => this.bulkMove());
    } finally {
      this.bulkBusy = false;
    }
  }

  destroy() {
    clearTimeout(this.#flashTimer);
    clearTimeout(this.#hintTimer);
  }
}
