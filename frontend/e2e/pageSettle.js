// Runs in the page after the bridge script, before any of the page's own scripts: it lets a test
// wait until the page has done what it was going to do, instead of waiting a fixed time.
// `window.__lumenoSettle(within, limit)` resolves once no command the page sent is unanswered,
// no timer the page set falls due within `within` ms, and two frames have been drawn since;
// it rejects when that takes longer than `limit` ms.
export function pageSettleInitScript() {
  const timers = new Map(); // id -> when it falls due
  const nativeSetTimeout = window.setTimeout;
  const nativeClearTimeout = window.clearTimeout;
  // The page's own clock, which a test may replace with a fixed one after this script.
  const now = performance.now.bind(performance);
  window.setTimeout = function setTimeout(handler, delay, ...rest) {
    if (typeof handler !== 'function') return nativeSetTimeout.call(window, handler, delay, ...rest);
    const id = nativeSetTimeout.call(window, () => {
      timers.delete(id);
      handler(...rest);
    }, delay);
    timers.set(id, now() + (Number(delay) || 0));
    return id;
  };
  window.clearTimeout = function clearTimeout(id) {
    timers.delete(id);
    nativeClearTimeout.call(window, id);
  };

  let unanswered = 0;
  const shell = window.__LUMENO_SHELL__;
  const invoke = shell.invoke;
  shell.invoke = (command, args) => {
    unanswered += 1;
    return invoke(command, args).finally(() => (unanswered -= 1));
  };

  const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
  const pause = () => new Promise((resolve) => nativeSetTimeout.call(window, resolve, 10));
  // Under playwright's clock, installed after this script when a test fixes the time, the page's
  // timers run on that clock and the timers seen here are the clock's own: none is waited for.
  const timerDue = (within) => !window.__pwClock && [...timers.values()].some((due) => due <= now() + within);
  const idle = (within) => unanswered === 0 && !timerDue(within);

  window.__lumenoSettle = async (within, limit) => {
    const deadline = now() + limit;
    for (;;) {
      if (idle(within)) {
        await frame();
        await frame();
        if (idle(within)) return;
      } else if (now() > deadline) {
        throw new Error(`the page did not settle within ${limit} ms (${unanswered} commands unanswered)`);
      } else {
        await pause();
      }
    }
  };
}
