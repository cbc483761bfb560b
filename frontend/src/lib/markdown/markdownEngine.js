// What renderMarkdown runs once it has been fetched. Idea bodies may come from
// outside tools (agent proposals), so every view that inserts HTML takes it from
// renderMarkdown and nowhere else: marked renders, DOMPurify decides what survives.
import { Marked } from 'marked';
import createDOMPurify from 'dompurify';

const markdown = new Marked({ gfm: true, breaks: true });

// An instance of our own, so the link hook below touches nothing else.
const purifier = createDOMPurify(window);

// Elements that navigate when activated (HTML and SVG alike): each opens
// outside the page and hands the new page no handle back to this one.
const LINK_ELEMENTS = new Set(['a', 'area']);

purifier.addHook('afterSanitizeAttributes', (node) => {
  if (LINK_ELEMENTS.has(node.localName) && node.hasAttribute('href')) {
    node.setAttribute('target', '_blank');
    node.setAttribute('rel', 'noopener noreferrer');
  }
});

// DOMPurify's default URI policy stays: no javascript:, no unknown protocols.
purifier.setConfig({
  ADD_ATTR: ['target', 'rel'],
  // A form could post what the user types to any address; a style attribute
  // could lay content over the page's own controls. Markdown makes neither.
  FORBID_TAGS: ['form'],
  FORBID_ATTR: ['style'],
});

export function markdownToSafeHtml(text) {
  return purifier.sanitize(markdown.parse(text, { async: false }));
}
