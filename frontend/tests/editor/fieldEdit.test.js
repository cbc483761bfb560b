// The range a Markdown operation's result replaces in the text area, so that it goes onto the
// field's undo history as one edit. In the cases « and » mark the selection, ‸ a caret.
import { describe, expect, test } from 'vitest';
import { replacementFor } from '../../src/views/editor/fieldEdit.js';
import { parse } from '../support/markedSelection.js';

describe('the replaced range', () => {
  test.each([
    // label, before (with its selection), text after, [start, end, inserted]
    ['bold over a selection replaces exactly the selection', 'a «word» b', 'a **word** b', [2, 6, '**word**']],
    ['unwrapping from outside takes the markers with it', 'a **«word»** b', 'a word b', [2, 10, 'word']],
    ['a block over a selected sentence replaces the sentence', 'x\n«A sentence.»', 'x\n```\n\n```\n', [2, 13, '```\n\n```\n']],
    ['a list continuation inserts at the caret only', '- a‸\n- b', '- a\n- \n- b', [3, 3, '\n- ']],
    ['ending a list removes only the marker', 'a\n- ‸', 'a\n', [2, 4, '']],
    ['a line prefix with a caret inserts at the line start', 'one\ntw‸o', 'one\n## two', [4, 4, '## ']],
    ['an indent of selected lines covers the selection', 'a«b\nc»d', '  ab\n  cd', [0, 4, '  ab\n  c']],
    ['an outdent that changes nothing replaces nothing', 'a‸', 'a', [1, 1, '']],
    // "😀" and "😃" share their first code unit, "😀" and "🈀" their second.
    ['a character of two code units is never split at the start', 'a😀b‸', 'a😃b', [1, 3, '😃']],
    ['nor at the end', 'a😀b‸', 'a🈀b', [1, 3, '🈀']],
  ])('%s', (_label, before, after, [start, end, insert]) => {
    const current = parse(before);
    const replacement = replacementFor(current, after);
    expect(replacement).toEqual({ start, end, insert });
    expect(current.text.slice(0, start) + insert + current.text.slice(end)).toBe(after);
  });
});
