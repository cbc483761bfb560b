// Undo and redo in the idea editor's text fields: every Markdown operation is one step of the
// text area's undo history, undone by Ctrl+Z with its text and selection, redone by Ctrl+Shift+Z
// or Ctrl+Y, and the bound value (the draft, the autosave) follows what is shown.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withApp } from './harness.js';
import { parse, show } from '../tests/support/markedSelection.js';

// « and » mark the selection, ‸ a caret.
const shown = (body) => body.evaluate((el) => ({ text: el.value, start: el.selectionStart, end: el.selectionEnd })).then(show);

// The text area as the operation finds it: a value set from script, which leaves nothing on its
// history, so that one undo too many shows as a change.
async function prepare(body, marked) {
  const { text, start, end } = parse(marked);
  await body.evaluate((el, [value, from, to]) => {
    el.value = value;
    el.dispatchEvent(new Event('input', { bubbles: true }));
    el.focus();
    el.setSelectionRange(from, to);
  }, [text, start, end]);
}

async function openNewIdea(app) {
  await app.settle();
  await app.listening('lumeno:quick-capture');
  await app.emit('lumeno:quick-capture');
  await app.page.waitForSelector('.idea-editor .md-textarea');
}

const OPERATIONS = [
  // label, how it is run (a tool's button or a key), before, after
  ['bold by Ctrl+B', 'Control+b', 'a «word» b', 'a **«word»** b'],
  ['italic', { tool: 'italic' }, 'a «word» b', 'a *«word»* b'],
  ['strikethrough', { tool: 'strike' }, '«gone»', '~~«gone»~~'],
  ['heading on the caret line', { tool: 'heading' }, 'one\ntw‸o', 'one\n«## two»'],
  ['quote over two lines', { tool: 'quote' }, 'x«y\nz»w', '«> xy\n> zw»'],
  ['inline code by Ctrl+E', 'Control+e', 'run «ls» now', 'run `«ls»` now'],
  ['code block over a selected sentence', { tool: 'codeBlock' }, 'x\n«A sentence.»', 'x\n```\n\n```\n‸'],
  ['bullet list off', { tool: 'bulletList' }, '- «a\n- b»', '«a\nb»'],
  ['numbered list', { tool: 'orderedList' }, '«a\nb»', '«1. a\n2. b»'],
  ['task list', { tool: 'taskList' }, 'buy milk‸', '«- [ ] buy milk»'],
  ['link by Ctrl+K', 'Control+k', 'see «docs» now', 'see [docs](«url») now'],
  ['table', { tool: 'table' }, 'Intro‸', 'Intro\n| Column | Column |\n| --- | --- |\n| Cell | Cell |\n‸'],
  ['divider', { tool: 'rule' }, 'end‸', 'end\n\n---\n‸'],
  ['list continuation on Enter', 'Enter', '- [x] done‸\n- b', '- [x] done\n- [ ] ‸\n- b'],
  ['Enter on an empty item ends the list', 'Enter', 'a\n- ‸', 'a\n‸'],
  ['Tab', 'Tab', 'ab‸c', '«  abc»'],
  ['Shift+Tab', 'Shift+Tab', '    a‸', '«  a»'],
];

test('each Markdown operation is one step of the text area\'s history: undone with its selection, redone by either key', async () => {
  await withApp({}, async (app) => {
    const { page } = app;
    await openNewIdea(app);
    const body = page.locator('.md-textarea');
    const draftBody = () => page.evaluate(() => JSON.parse(localStorage.getItem('lumeno:idea-draft') ?? '{}').body);
    for (const [label, run, before, after] of OPERATIONS) {
      await prepare(body, before);
      if (typeof run === 'string') await page.keyboard.press(run);
      else await page.locator(`.md-tool[data-tool="${run.tool}"]`).click();
      assert.equal(await shown(body), after, `${label}: the operation`);

      const steps = [
        ['Control+z', before],
        ['Control+Shift+z', after],
        ['Control+z', before],
        ['Control+y', after],
        ['Control+z', before],
        // nothing older is left: a second undo changes nothing
        ['Control+z', before],
      ];
      for (const [key, expected] of steps) {
        await page.keyboard.press(key);
        assert.equal(await shown(body), expected, `${label}: after ${key}`);
        assert.equal(await draftBody(), parse(expected).text, `${label}: the bound value after ${key}`);
      }
    }
    assert.deepEqual(app.pageErrors, []);
  });
});

// Polls the stored idea until its body is `expected` (the autosave runs 1200 ms after a change).
async function storedBodyBecomes(app, id, expected) {
  const deadline = Date.now() + 15000;
  let body;
  while (Date.now() < deadline) {
    body = (await app.seed('idea_get', { id })).body;
    if (body === expected) return;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  assert.equal(body, expected, 'the stored body');
}

test('an existing idea: the autosave stores what an undo or a redo shows', async () => {
  let id;
  await withApp({ seed: async (host) => (id = await host.send('idea_add', { title: 'Tide', body: 'First line.' })) }, async (app) => {
    const { page } = app;
    const field = page.getByRole('combobox', { name: '搜索全部…' });
    await field.fill('Tide');
    await field.press('Enter');
    await page.locator('.global-search-row[data-kind="ideas"]', { hasText: 'Tide' }).click();
    const body = page.locator('.md-textarea');
    await page.waitForFunction(() => document.querySelector('.md-textarea')?.value === 'First line.');

    await body.click();
    await page.keyboard.press('Control+End');
    await page.keyboard.type(' Typed words');
    await storedBodyBecomes(app, id, 'First line. Typed words');
    await page.keyboard.press('Control+z');
    assert.equal(await body.inputValue(), 'First line.');
    await storedBodyBecomes(app, id, 'First line.');

    // a sentence replaced by a code block comes back
    await page.keyboard.press('Control+a');
    await page.locator('.md-tool[data-tool="codeBlock"]').click();
    await storedBodyBecomes(app, id, '```\n\n```\n');
    await page.keyboard.press('Control+z');
    assert.equal(await shown(body), '«First line.»');
    await storedBodyBecomes(app, id, 'First line.');
    await page.keyboard.press('Control+y');
    await storedBodyBecomes(app, id, '```\n\n```\n');
    assert.deepEqual(app.pageErrors, []);
  });
});

test('the title and the other fields: one Ctrl+Z undoes one step, as the engine keeps them', async () => {
  await withApp({}, async (app) => {
    const { page } = app;
    await openNewIdea(app);
    const fields = [
      ['the title', page.locator('.md-title')],
      ['the global search', page.getByRole('combobox', { name: '搜索全部…' })],
    ];
    for (const [label, field] of fields) {
      await field.click();
      await page.keyboard.type('one');
      // a caret move ends the first step of typing
      await page.keyboard.press('ArrowLeft');
      await page.keyboard.press('End');
      await page.keyboard.type(' two');
      await page.keyboard.press('Control+z');
      assert.equal(await field.inputValue(), 'one', `${label}: one step undone`);
      await page.keyboard.press('Control+Shift+z');
      assert.equal(await field.inputValue(), 'one two', `${label}: redone`);
      await page.keyboard.press('Control+z');
      await page.keyboard.press('Control+z');
      assert.equal(await field.inputValue(), '', `${label}: both steps undone`);
      await page.keyboard.press('Control+y');
      assert.equal(await field.inputValue(), 'one', `${label}: Ctrl+Y redoes`);
    }
    assert.deepEqual(app.pageErrors, []);
  });
});
