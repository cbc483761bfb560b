// What the window shows when the page fails to start: the failure's stack in place of the
// splash. Set as text, so nothing in the failure can become markup.
function failureText(failure) {
  if (failure?.stack) return failure.stack;
  if (failure?.message) return failure.message;
  return String(failure);
}

export function showBootError(app, failure) {
  if (!app) throw failure;
  const pre = document.createElement('pre');
  pre.style.cssText = 'padding:24px;white-space:pre-wrap;color:#dc2626;font-family:ui-monospace,monospace';
  pre.textContent = failureText(failure);
  app.replaceChildren(pre);
}
