// The Markdown editor's text operations. Each takes the text area's value and
// selection as { text, start, end } and answers the new { text, start, end };
// nothing here touches the DOM, so the editor component only applies results.

const INDENT_UNIT = '  ';

// Start of the line holding `start` and end of the line holding `end`.
export function lineRange(text, start, end) {
  const lineStart = start <= 0 ? 0 : text.lastIndexOf('\n', start - 1) + 1;
  const newline = text.indexOf('\n', end);
  const lineEnd = newline === -1 ? text.length : newline;
  return { lineStart, lineEnd };
}

export function wrapSelection({ text, start, end }, marker, placeholder = '') {
  const before = text.slice(0, start);
  const selected = text.slice(start, end);
  const after = text.slice(end);
  const size = marker.length;

  if (before.endsWith(marker) && after.startsWith(marker)) {
    return {
      text: before.slice(0, -size) + selected + after.slice(size),
      start: start - size,
      end: end - size,
    };
  }
  if (selected.length >= 2 * size && selected.startsWith(marker) && selected.endsWith(marker)) {
    const inner = selected.slice(size, selected.length - size);
    return { text: before + inner + after, start, end: start + inner.length };
  }
  const inner = selected || placeholder;
  return {
    text: before + marker + inner + marker + after,
    start: start + size,
    end: start + size + inner.length,
  };
}

// Rewrites every line of the selection's line range with `mapLines` and selects the range.
function replaceLines({ text, start, end }, mapLines) {
  const { lineStart, lineEnd } = lineRange(text, start, end);
  const block = mapLines(text.slice(lineStart, lineEnd).split('\n')).join('\n');
  return {
    text: text.slice(0, lineStart) + block + text.slice(lineEnd),
    start: lineStart,
    end: lineStart + block.length,
  };
}

export function toggleLinePrefix(input, prefix) {
  return replaceLines(input, (lines) =>
    lines.every((line) => line.startsWith(prefix))
      ? lines.map((line) => line.slice(prefix.length))
      : lines.map((line) => prefix + line),
  );
}

const NUMBER_MARKER = /^\d+\.\s/;

export function toggleNumbering(input) {
  return replaceLines(input, (lines) =>
    lines.every((line) => NUMBER_MARKER.test(line))
      ? lines.map((line) => line.replace(NUMBER_MARKER, ''))
      : lines.map((line, index) => `${index + 1}. ${line}`),
  );
}

export function insertBlock({ text, start, end }, block) {
  const before = text.slice(0, start);
  const lead = before.length > 0 && !before.endsWith('\n') ? '\n' : '';
  const caret = start + lead.length + block.length;
  return { text: before + lead + block + text.slice(end), start: caret, end: caret };
}

export function insertLink({ text, start, end }, defaultLabel) {
  const label = text.slice(start, end) || defaultLabel;
  const urlStart = start + label.length + 3; // "[" + label + "]("
  return {
    text: `${text.slice(0, start)}[${label}](url)${text.slice(end)}`,
    start: urlStart,
    end: urlStart + 3,
  };
}

// indent, then a task marker, a bullet marker or a number marker, then the rest.
const LIST_ITEM = /^(\s*)(?:([-*+]\s\[[ xX]\]\s)|([-*+]\s)|(\d+)([.)])(\s))([\s\S]*)$/;

function nextNumber(digits) {
  return (BigInt(digits) + 1n).toString();
}

// Enter without modifiers; answers null when Enter should do what it does by itself.
export function continueList({ text, start, end }) {
  if (start !== end) return null;
  const { lineStart } = lineRange(text, start, start);
  const match = LIST_ITEM.exec(text.slice(lineStart, start));
  if (!match) return null;
  const [, indent, taskMarker, bulletMarker, digits, delimiter, space, rest] = match;

  if (rest.trim() === '') {
    const caret = lineStart + indent.length;
    return { text: text.slice(0, caret) + text.slice(start), start: caret, end: caret };
  }
  let marker;
  if (taskMarker) marker = taskMarker.replace(/\[[xX]\]/, '[ ]');
  else if (bulletMarker) marker = bulletMarker;
  else marker = nextNumber(digits) + delimiter + space;
  const insert = `\n${indent}${marker}`;
  const caret = start + insert.length;
  return { text: text.slice(0, start) + insert + text.slice(start), start: caret, end: caret };
}

function outdentLine(line) {
  if (line.startsWith(INDENT_UNIT)) return line.slice(INDENT_UNIT.length);
  if (/^\s/.test(line)) return line.slice(1);
  return line;
}

// Tab (outdent false) and Shift+Tab (outdent true).
export function shiftIndent(input, outdent) {
  const result = replaceLines(input, (lines) =>
    outdent ? lines.map(outdentLine) : lines.map((line) => INDENT_UNIT + line),
  );
  if (!outdent && input.start === result.start) result.start += INDENT_UNIT.length;
  return result;
}
