// The page's one way from Markdown to HTML (the engine in markdownEngine.js). The
// engine is not needed for the first screen, so it is its own part of the page,
// fetched the first time HTML is asked for: until it has come, renderMarkdown
// answers null (nothing to show yet), and a view that asked is drawn again when
// it comes. Blank text answers '' at once.
let engine = $state.raw(null);
let fetching = null;

// Resolves once renderMarkdown renders; a failed fetch is logged and tried again
// by the next call.
export function loadMarkdown() {
  fetching ??= import('./markdownEngine.js').then(
    (module) => {
      engine = module.markdownToSafeHtml;
    },
    (err) => {
      fetching = null;
      console.error('[renderMarkdown.load]', err);
    },
  );
  return fetching;
}

export function renderMarkdown(text) {
  if (text == null || String(text).trim() === '') return '';
  if (!engine) {
    loadMarkdown();
    return null;
  }
  return engine(String(text));
}
