// The window's close request: pending workflow-state saves (a box just moved or resized) are
// written before the window goes. A failed flush keeps the window open; the failure text is in
// the workflow store's `error`, and the user closes again once the cause is gone.
import { workflowStore } from '../stores/workflow.svelte.js';

function hasPendingSaves() {
  const pending = workflowStore.hasPendingStateSaves;
  return typeof pending === 'function' ? pending.call(workflowStore) : Boolean(pending);
}

export function createCloseGuard(shellWindow) {
  let closing = false;
  return async function onCloseRequested(event) {
    if (closing || !hasPendingSaves()) return;
    event.preventDefault();
    try {
      await workflowStore.flushStateSaves();
    } catch {
      return;
    }
    closing = true;
    await shellWindow.close();
  };
}

// On page hide the flush is started and not awaited: there is nothing left to hold.
export function flushOnPageHide() {
  if (hasPendingSaves()) workflowStore.flushStateSaves().catch(() => {});
}
