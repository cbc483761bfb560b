/*
 * Holds the script that links page and shell. A call from the page goes through send as JSON text,
 * and the parsed reply either returns its value or throws its error, which rejects the caller's
 * promise. In the other direction the shell runs deliver and requestClose, which call the handlers
 * the page registered through listen and onCloseRequested.
 */
#include "desktop/window/bridge_script.h"

namespace lumeno::desktop {

namespace {

// JSON.stringify and JSON.parse are taken at injection, so a later replacement by the page does
// not reach send. Each handler is wrapped in a fresh entry: one function registered twice runs
// twice, and each returned function removes just its own entry. The handler loops walk a copy, so
// handlers may register or unregister meanwhile.
constexpr std::string_view kScript = R"js((() => {
  'use strict';
  if (window.top !== window || Object.prototype.hasOwnProperty.call(window, '__LUMENO_SHELL__')) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.lumeno;
  if (!channel) return;
  const stringify = JSON.stringify;
  const parse = JSON.parse;

  const send = async (message) => {
    const answer = parse(await channel.postMessage(stringify(message)));
    if (answer.ok) return answer.value;
    throw answer.error;
  };

  const listeners = new Map();
  const closeHandlers = new Set();

  const shell = Object.freeze({
    invoke: async (command, args) => send({ kind: 'invoke', cmd: String(command), args: args ?? {} }),
    listen: async (event, handler) => {
      const name = String(event);
      if (!listeners.has(name)) listeners.set(name, new Set());
      const entry = { handler };
      listeners.get(name).add(entry);
      return () => { listeners.get(name).delete(entry); };
    },
    onCloseRequested: async (handler) => {
      const entry = { handler };
      closeHandlers.add(entry);
      return () => { closeHandlers.delete(entry); };
    },
    close: async () => { await send({ kind: 'close' }); },
    destroy: async () => { await send({ kind: 'destroy' }); },
  });

  const deliver = (event, payload) => {
    for (const entry of [...(listeners.get(event) ?? [])]) {
      try {
        entry.handler({ event, payload });
      } catch (err) {
        console.error(err);
      }
    }
  };

  // Every handler is awaited; the window goes unless one of them held the close.
  const requestClose = async () => {
    let held = false;
    const request = { preventDefault: () => { held = true; } };
    for (const entry of [...closeHandlers]) {
      try {
        await entry.handler(request);
      } catch (err) {
        console.error(err);
      }
    }
    if (!held) await send({ kind: 'destroy' });
  };

  Object.defineProperty(window, '__LUMENO_SHELL__', { value: shell });
  Object.defineProperty(window, '__LUMENO_SHELL_NATIVE__', { value: Object.freeze({ deliver, requestClose }) });
})();
)js";

}  // namespace

std::string_view bridge_script() { return kScript; }

}  // namespace lumeno::desktop
