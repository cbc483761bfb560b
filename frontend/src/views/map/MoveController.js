// MoveController: the rules of moving an idea on the map. A drop is legal
// only along a draggable primary transition; a transition that demands a
// reason (or is a decision) asks for it in StatusModal; any other move runs
// at once and offers Undo when the way back is allowed.

export function createMoveController({
  transitionMeta,
  canTransitionTo,
  isDragTransition,
  stateDisplayName,
  t,
  moveIdea,
  showToast,
  notifyError,
  getMoveError,
  requestReason,
  onIllegalDrop,
}) {
  function showMoveToast(ideaId, from, to) {
    const wayBack = canTransitionTo(to, from);
    showToast({
      message: t('ideas.movedTo', { status: stateDisplayName(to) }),
      type: 'success',
      action: wayBack
        ? {
            label: t('common.undo'),
            run: async () => {
              try {
                await moveIdea(ideaId, from, '');
              } catch {
                // Undo shows nothing further; the map store keeps the failure text.
              }
            },
          }
        : null,
    });
  }

  async function performMove(ideaId, from, to) {
    if (!ideaId || !from || !to || from === to) return false;
    const meta = transitionMeta(from, to);
    if (meta && (meta.requires_reason || meta.tier === 'decision')) {
      requestReason(ideaId, from, to);
      return false;
    }
    try {
      await moveIdea(ideaId, to, '');
    } catch {
      notifyError(getMoveError(), () => performMove(ideaId, from, to));
      return false;
    }
    showMoveToast(ideaId, from, to);
    return true;
  }

  /** A card of state `from` dropped on the box of `target`. */
  function beginIdeaDrop(ideaId, from, target) {
    if (!ideaId || !from || !target) return 'ignored';
    if (!canTransitionTo(from, target) || !isDragTransition(from, target)) {
      onIllegalDrop(ideaId, target);
      return 'illegal';
    }
    performMove(ideaId, from, target);
    return 'moved';
  }

  /** The move confirmed in StatusModal, with the reason as typed; one retry offered. */
  async function confirmMove(ideaId, to, reason) {
    try {
      await moveIdea(ideaId, to, reason);
      return true;
    } catch {
      notifyError(getMoveError(), async () => {
        try {
          await moveIdea(ideaId, to, reason);
        } catch {
          notifyError(getMoveError(), null);
        }
      });
      return false;
    }
  }

  return { performMove, beginIdeaDrop, showMoveToast, confirmMove };
}

/**
 * Deletes ideas one after the other with the same reason. The idea store
 * reports a failure only through its error text; the first failure stops the
 * run and offers a Retry for the rest, from the failed idea on.
 */
export function createIdeaDeletion({ deleteIdea, getError, removeIdeaLocal, notifyError, showToast, t, onFinished }) {
  async function run(ids, reason) {
    for (let i = 0; i < ids.length; i += 1) {
      await deleteIdea(ids[i], reason);
      const error = getError();
      if (error) {
        const rest = ids.slice(i);
        notifyError(error, async () => {
          await run(rest, reason);
          onFinished();
        });
        return false;
      }
      removeIdeaLocal(ids[i]);
    }
    if (ids.length > 1) {
      showToast({
        message: t('ideas.bulkDeleted', { deleted: ids.length, total: ids.length }),
        type: 'success',
      });
    }
    onFinished();
    return true;
  }
  return { run };
}
