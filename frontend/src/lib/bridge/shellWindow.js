// The page's own window: its close request, closing it and destroying it. Loaded on first use,
// and only in the desktop runtime.
export const shellWindow = {
  onCloseRequested: (handler) => window.__LUMENO_SHELL__.onCloseRequested(handler),
  close: () => window.__LUMENO_SHELL__.close(),
  destroy: () => window.__LUMENO_SHELL__.destroy(),
};
