// Puts a Markdown operation's result into the text area as an edit the engine can undo. Setting
// the value from script would empty the field's undo history (in WebKitGTK and chromium alike);
// text inserted with `execCommand('insertText')` in place of the changed range stays on it, and
// fires `input` like typing, so the bound value and the autosave follow.

function isLowSurrogate(text, index) {
  const unit = text.charCodeAt(index);
  return unit >= 0xdc00 && unit <= 0xdfff;
}

// The range of `current.text` to replace, and the text to put there, so that it becomes `next`:
// what differs, found from the selection outwards. Where a change could sit in several places
// (a list marker inserted after another), it is the one at the caret; a non-empty selection lies
// wholly inside the range, so that the engine, which selects the replaced range again on undo,
// gives back at least what was selected. The range never splits a character.
export function replacementFor(current, next) {
  const { text } = current;
  const limit = Math.min(text.length, next.length);
  let prefix = 0;
  while (prefix < Math.min(limit, current.start) && text[prefix] === next[prefix]) prefix += 1;
  const suffixLimit =
    current.start === current.end ? limit - prefix : Math.min(limit - prefix, text.length - current.end);
  let suffix = 0;
  while (suffix < suffixLimit && text[text.length - 1 - suffix] === next[next.length - 1 - suffix]) suffix += 1;
  let start = prefix;
  let end = text.length - suffix;
  if (start > 0 && isLowSurrogate(text, start)) start -= 1;
  if (end < text.length && isLowSurrogate(text, end)) end += 1;
  return { start, end, insert: next.slice(start, next.length - (text.length - end)) };
}

// Applies `result` ({ text, start, end }) to `field`, whose value and selection were `current`,
// and selects as the result says. Answers false, with the field untouched or in an unknown
// state, where the engine would not take the edit; the caller then sets the value itself.
export function editField(field, current, result) {
  field.focus();
  if (result.text !== current.text) {
    const { start, end, insert } = replacementFor(current, result.text);
    field.setSelectionRange(start, end);
    let applied = false;
    try {
      applied = field.ownerDocument.execCommand('insertText', false, insert);
    } catch {
      applied = false;
    }
    if (!applied || field.value !== result.text) return false;
  }
  field.setSelectionRange(result.start, result.end);
  return true;
}
