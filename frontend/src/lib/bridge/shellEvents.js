// Events the shell sends to the page ("lumeno:quick-capture"). Loaded on first use, and only in
// the desktop runtime.
export function listenShellEvent(event, handler) {
  return window.__LUMENO_SHELL__.listen(event, handler);
}
