// The one way the page calls the application: every store and view reaches a command through
// here (usually via the `api` facade). In the desktop the shell's bridge object carries the
// call; in a plain browser the web runtime maps it onto HTTP. Either way the page waits no
// longer than the call's time-out; the application still finishes the command.
import { webRuntimeRequest } from './webRuntime.js';

export const DEFAULT_COMMAND_TIMEOUT_MS = 15000;

// Looked up at every call: the shell injects the object before the page's scripts run, and a
// test may inject it later.
export function isDesktopRuntime() {
  return typeof window !== 'undefined' && window.__LUMENO_SHELL__ != null;
}

// "workflow_state_id" -> "workflowStateId": the shell decodes arguments by camelCase keys.
// Only an underscore before a lowercase ASCII letter goes; nested objects keep their keys.
export function camelizeTopLevelKeys(obj) {
  if (obj === null || typeof obj !== 'object' || Array.isArray(obj)) return obj;
  const out = {};
  for (const [key, value] of Object.entries(obj)) {
    out[key.replace(/_([a-z])/g, (_, letter) => letter.toUpperCase())] = value;
  }
  return out;
}

export function callCommand(command, args = {}, timeoutMs = DEFAULT_COMMAND_TIMEOUT_MS) {
  return new Promise((resolve, reject) => {
    let settled = false;
    const timer = setTimeout(() => {
      if (settled) return;
      settled = true;
      reject(new Error(`Command timed out: ${command}`));
    }, timeoutMs);
    const settle = (fn) => (value) => {
      if (settled) return; // a late answer after the time-out is dropped
      settled = true;
      clearTimeout(timer);
      fn(value);
    };
    let request;
    try {
      request = isDesktopRuntime()
        ? window.__LUMENO_SHELL__.invoke(command, camelizeTopLevelKeys(args))
        : webRuntimeRequest(command, args);
    } catch (err) {
      request = Promise.reject(err);
    }
    Promise.resolve(request).then(settle(resolve), settle(reject));
  });
}
