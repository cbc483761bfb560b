import { expect, test } from 'vitest';
import { createSelectionHistory } from '../../src/views/editor/selectionHistory.js';

const state = (text, start, end = start) => ({ text, start, end });

test('undo and redo of operations give back the selections around them, newest first', () => {
  const history = createSelectionHistory();
  const bold = { before: state('a word', 2, 6), after: state('a **word**', 4, 8) };
  const block = { before: state('a **word**', 0, 10), after: state('```\n\n```\n', 8) };
  history.record(bold.before, bold.after);
  history.record(block.before, block.after);

  expect(history.afterUndo('a **word**')).toEqual({ start: 0, end: 10 });
  expect(history.afterUndo('a word')).toEqual({ start: 2, end: 6 });
  // nothing is left to undo that matches; an undo of typing finds nothing either
  expect(history.afterUndo('a word')).toBeNull();
  expect(history.afterUndo('typed')).toBeNull();
  expect(history.afterRedo('a **word**')).toEqual({ start: 4, end: 8 });
  expect(history.afterRedo('```\n\n```\n')).toEqual({ start: 8, end: 8 });
  expect(history.afterRedo('```\n\n```\n')).toBeNull();
});

test('an operation redone can be undone again', () => {
  const history = createSelectionHistory();
  history.record(state('x', 1), state('x\n- ', 4));
  expect(history.afterUndo('x')).toEqual({ start: 1, end: 1 });
  expect(history.afterRedo('x\n- ')).toEqual({ start: 4, end: 4 });
  expect(history.afterUndo('x')).toEqual({ start: 1, end: 1 });
});
