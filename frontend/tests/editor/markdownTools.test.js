// Markdown tools, list continuation and indentation as (text, selection, action) -> (text, selection).
// In the cases « and » mark the selection, ‸ a collapsed caret.
import { describe, expect, test } from 'vitest';
import { applyTool, textAreaKeyAction, ariaKeyShortcut, MARKDOWN_TOOLS } from '../../src/views/editor/markdownTools.js';
import { continueList, shiftIndent, lineRange } from '../../src/views/editor/markdownOps.js';
import { parse, show } from '../support/markedSelection.js';

const texts = { 'mdEditor.boldText': 'bold text', 'mdEditor.italicText': 'italic text', 'mdEditor.linkText': 'text' };
const t = (key) => texts[key] ?? key;

describe('toolbar tools', () => {
  test.each([
    // wrap
    ['bold wraps a selection', 'bold', 'a «word» b', 'a **«word»** b'],
    ['bold on nothing inserts its placeholder', 'bold', 'a ‸', 'a **«bold text»**'],
    ['bold between ** removes both markers', 'bold', '**«word»**', '«word»'],
    ['italic between ** removes one * each side', 'italic', '**«word»**', '*«word»*'],
    ['bold on a selection that carries the markers unwraps it', 'bold', 'x «**word**» y', 'x «word» y'],
    ['bold on a bare **** selection unwraps to nothing', 'bold', '«****»', '‸'],
    ['italic wraps with placeholder', 'italic', '‸', '*«italic text»*'],
    ['strike has no placeholder', 'strike', 'go ‸', 'go ~~‸~~'],
    ['strike wraps', 'strike', '«gone»', '~~«gone»~~'],
    ['inline code wraps', 'code', 'run «ls» now', 'run `«ls»` now'],
    ['inline code inside backticks unwraps', 'code', '`«ls»`', '«ls»'],
    // line prefixes
    ['heading prefixes the caret line', 'heading', 'one\ntw‸o\nthree', 'one\n«## two»\nthree'],
    ['heading removed when every line has it', 'heading', '## «a\n## b»', '«a\nb»'],
    ['heading added to all when one line lacks it', 'heading', '«## a\nb»', '«## ## a\n## b»'],
    ['quote prefixes all lines of the range', 'quote', 'x«y\nz»w', '«> xy\n> zw»'],
    ['bullet list toggles off', 'bulletList', '- «a\n- b»', '«a\nb»'],
    ['task list prefix', 'taskList', 'buy milk‸', '«- [ ] buy milk»'],
    ['task list toggles off', 'taskList', '- [ ] «a»', '«a»'],
    ['prefix on an empty text', 'bulletList', '‸', '«- »'],
    ['prefix when the caret sits before a leading newline', 'heading', '‸\nb', '«## »\nb'],
    // numbering
    ['numbering counts by position', 'orderedList', '«a\nb\nc»', '«1. a\n2. b\n3. c»'],
    ['numbering removed when every line is numbered', 'orderedList', '«4. a\n10.\tb»', '«a\nb»'],
    ['numbering with a ) is not recognised', 'orderedList', '«1) a»', '«1. 1) a»'],
    ['numbering added to all when one line lacks it', 'orderedList', '«1. a\nb»', '«1. 1. a\n2. b»'],
    // blocks
    ['code block after text without newline gets one', 'codeBlock', 'abc‸', 'abc\n```\n\n```\n‸'],
    ['code block at the start', 'codeBlock', '‸', '```\n\n```\n‸'],
    ['code block after a newline adds none', 'codeBlock', 'abc\n‸', 'abc\n```\n\n```\n‸'],
    ['code block replaces the selection', 'codeBlock', 'a\n«sel»z', 'a\n```\n\n```\n‸z'],
    ['table template', 'table', '‸', '| Column | Column |\n| --- | --- |\n| Cell | Cell |\n‸'],
    ['divider after text', 'rule', 'end‸', 'end\n\n---\n‸'],
    ['divider at the start', 'rule', '‸tail', '\n---\n‸tail'],
    // link
    ['link with a selection selects url', 'link', 'see «docs» now', 'see [docs](«url») now'],
    ['link without a selection uses the link text', 'link', '‸', '[text](«url»)'],
  ])('%s', (_label, tool, before, after) => {
    expect(show(applyTool(tool, parse(before), t))).toBe(after);
  });

  test('there are thirteen tools and four shortcuts', () => {
    expect(MARKDOWN_TOOLS.map((tool) => tool.id)).toEqual([
      'bold', 'italic', 'strike', 'heading', 'quote', 'code', 'codeBlock',
      'bulletList', 'orderedList', 'taskList', 'link', 'table', 'rule',
    ]);
    expect(MARKDOWN_TOOLS.filter((tool) => tool.shortcut).map((tool) => [tool.id, ariaKeyShortcut(tool.shortcut)])).toEqual([
      ['bold', 'control+b'], ['italic', 'control+i'], ['code', 'control+e'], ['link', 'control+k'],
    ]);
  });
});

describe('list continuation on Enter', () => {
  test.each([
    ['bullet continues', '- item‸', '- item\n- ‸'],
    ['star bullet continues', '* item‸', '* item\n* ‸'],
    ['plus bullet with a tab continues as it was', '+\titem‸', '+\titem\n+\t‸'],
    ['indent is kept', '    - deep‸', '    - deep\n    - ‸'],
    ['number counts on with .', '9. nine‸', '9. nine\n10. ‸'],
    ['number counts on with )', '3) three‸', '3) three\n4) ‸'],
    ['checked task continues unchecked', '- [x] done‸', '- [x] done\n- [ ] ‸'],
    ['checked task with X', '  * [X] done‸', '  * [X] done\n  * [ ] ‸'],
    ['open task continues', '- [ ] todo‸', '- [ ] todo\n- [ ] ‸'],
    ['Enter in the middle splits the item', '- ab‸cd', '- ab\n- ‸cd'],
    ['empty bullet ends the list', 'a\n- ‸', 'a\n‸'],
    ['indented empty bullet empties to its indent', '  - ‸', '  ‸'],
    ['blank rest ends the list and keeps what follows', '1.   ‸tail', '‸tail'],
    ['empty task ends the list', '- [ ] ‸', '‸'],
    ['later lines are untouched', '- a‸\n- b', '- a\n- ‸\n- b'],
  ])('%s', (_label, before, after) => {
    expect(show(continueList(parse(before)))).toBe(after);
  });

  test.each([
    ['plain text', 'hello‸'],
    ['dash without a space', '-item‸'],
    ['number without a delimiter', '12 items‸'],
    ['a selection', '- «item»'],
    ['marker text after the caret only', '‸- item'],
  ])('Enter behaves normally: %s', (_label, before) => {
    expect(continueList(parse(before))).toBeNull();
  });
});

describe('indent and outdent', () => {
  test.each([
    ['Tab at a line start moves the selection start on', false, '‸abc', '  «abc»'],
    ['Tab in a line selects from the range start', false, 'ab‸c', '«  abc»'],
    ['Tab indents every line of the range', false, 'a«b\nc»d\ne', '«  ab\n  cd»\ne'],
    ['Shift+Tab removes two spaces', true, '    a‸', '«  a»'],
    ['Shift+Tab removes one space', true, ' a‸', '«a»'],
    ['Shift+Tab removes a leading tab', true, '\ta‸', '«a»'],
    ['Shift+Tab leaves an unindented line', true, 'a‸', '«a»'],
    ['Shift+Tab on several lines', true, '«  a\n\tb\nc»', '«a\nb\nc»'],
  ])('%s', (_label, outdent, before, after) => {
    expect(show(shiftIndent(parse(before), outdent))).toBe(after);
  });

  test('the line range reaches from the start line to the end line', () => {
    expect(lineRange('ab\ncd\nef', 4, 7)).toEqual({ lineStart: 3, lineEnd: 8 });
    expect(lineRange('\nx', 0, 0)).toEqual({ lineStart: 0, lineEnd: 0 });
  });
});

describe('keys in the text area', () => {
  const key = (k, mods = {}) => ({ key: k, ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, ...mods });
  test.each([
    ['Ctrl+B bold', key('b', { ctrlKey: true }), { tool: 'bold' }],
    ['Meta+I italic', key('i', { metaKey: true }), { tool: 'italic' }],
    ['Ctrl+K link', key('k', { ctrlKey: true }), { tool: 'link' }],
    ['Ctrl+E code', key('E', { ctrlKey: true }), { tool: 'code' }],
    ['Ctrl+Shift+B is no tool', key('B', { ctrlKey: true, shiftKey: true }), null],
    ['Ctrl+Alt+B is no tool', key('b', { ctrlKey: true, altKey: true }), null],
    ['Ctrl+S saves', key('s', { ctrlKey: true }), { save: true }],
    ['Ctrl+Shift+S saves', key('S', { ctrlKey: true, shiftKey: true }), { save: true }],
    ['Ctrl+Alt+S does not save', key('s', { ctrlKey: true, altKey: true }), null],
    ['Enter continues', key('Enter'), { enter: true }],
    ['Shift+Enter is a plain newline', key('Enter', { shiftKey: true }), null],
    ['Ctrl+Enter is left alone', key('Enter', { ctrlKey: true }), null],
    ['Tab indents', key('Tab'), { tab: true, outdent: false }],
    ['Shift+Tab outdents', key('Tab', { shiftKey: true }), { tab: true, outdent: true }],
    ['Shift+Tab as WebKitGTK hands over X11\'s ISO_Left_Tab outdents',
      key('Unidentified', { code: 'Tab', shiftKey: true }), { tab: true, outdent: true }],
    ['another unidentified key is left alone', key('Unidentified', { code: 'KeyQ', shiftKey: true }), null],
    ['B alone types', key('b'), null],
  ])('%s', (_label, event, action) => {
    expect(textAreaKeyAction(event)).toEqual(action);
  });
});
