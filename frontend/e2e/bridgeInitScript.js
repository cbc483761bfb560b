// Runs in the page before any of its scripts, like the desktop window's injected script: it puts
// `window.__LUMENO_SHELL__` in place and forwards every invoke to the harness binding, which
// hands it to the real command host. `window.__lumenoHarness` is the test's side: it plays the
// shell sending an event or the user closing the window, and stands in for the host where a
// test wants a command refused or left without an answer.
export function bridgeInitScript() {
  const eventHandlers = new Map();
  const closeHandlers = new Set();
  const standIns = new Map();
  let destroyed = false;

  const windowEvent = (name) => window.__lumenoHarnessWindow(name);

  async function requestClose() {
    if (destroyed) return 'destroyed';
    windowEvent('close-requested');
    let prevented = false;
    const event = { preventDefault: () => (prevented = true) };
    for (const handler of [...closeHandlers]) await handler(event);
    if (prevented) {
      windowEvent('close-prevented');
      return 'prevented';
    }
    destroyed = true;
    windowEvent('destroyed');
    return 'destroyed';
  }

  window.__LUMENO_SHELL__ = {
    invoke(command, args) {
      const standIn = standIns.get(command);
      if (standIn?.refuse !== undefined) return Promise.reject(standIn.refuse);
      if (standIn?.silent) return new Promise(() => {});
      return window.__lumenoHarnessInvoke(command, args ?? {}).then((line) => {
        const answer = JSON.parse(line);
        if (answer.ok) return answer.value;
        throw answer.error;
      });
    },
    listen(event, handler) {
      if (!eventHandlers.has(event)) eventHandlers.set(event, new Set());
      const handlers = eventHandlers.get(event);
      handlers.add(handler);
      return Promise.resolve(() => handlers.delete(handler));
    },
    onCloseRequested(handler) {
      closeHandlers.add(handler);
      return Promise.resolve(() => closeHandlers.delete(handler));
    },
    close() {
      windowEvent('close');
      return requestClose().then(() => undefined);
    },
    destroy() {
      destroyed = true;
      windowEvent('destroyed');
      return Promise.resolve();
    },
  };

  window.__lumenoHarness = {
    emit(event, payload) {
      for (const handler of [...(eventHandlers.get(event) ?? [])]) handler({ event, payload });
      return (eventHandlers.get(event) ?? new Set()).size;
    },
    listening: (event) => (eventHandlers.get(event)?.size ?? 0) > 0,
    requestClose,
    standIn(command, standIn) {
      if (standIn) standIns.set(command, standIn);
      else standIns.delete(command);
    },
  };
}
