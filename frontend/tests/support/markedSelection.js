// A text area's text and selection written as one string: « and » mark the selection, ‸ a
// collapsed caret.

export function parse(marked) {
  const caret = marked.indexOf('‸');
  if (caret !== -1) return { text: marked.replace('‸', ''), start: caret, end: caret };
  const start = marked.indexOf('«');
  const end = marked.indexOf('»') - 1;
  return { text: marked.replace('«', '').replace('»', ''), start, end };
}

export function show({ text, start, end }) {
  if (start === end) return text.slice(0, start) + '‸' + text.slice(start);
  return text.slice(0, start) + '«' + text.slice(start, end) + '»' + text.slice(end);
}
