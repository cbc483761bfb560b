// How a store reports a failed command: the user-facing AppError for its `error`
// field, and one console line tagged with the store and action ("[ideaStore.load]").
import { toAppError } from '../bridge/appError.js';

export function reportFailure(tag, reason) {
  const appError = toAppError(reason);
  console.error(tag, appError.type, reason);
  return appError;
}

// Runs one change for a store: clears its `error` first; on failure reports it, keeps
// the message in `error` and passes the failure on to the caller.
export async function runChange(store, tag, work) {
  store.error = '';
  try {
    return await work();
  } catch (reason) {
    reportInto(store, tag)(reason);
    throw reason;
  }
}

// A failure handler that reports under the tag and keeps the message in the store's `error`.
export function reportInto(store, tag) {
  return (reason) => {
    store.error = reportFailure(tag, reason).message;
  };
}
