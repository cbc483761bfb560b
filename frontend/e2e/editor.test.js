// The idea editor and the Markdown editor against the real host.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { imagesDone, withApp } from './harness.js';

const DRAFT_KEY = 'lumeno:idea-draft';

async function openNewIdea(app) {
  // As a person presses Ctrl+Space: once the page has loaded what it shows (the entry state the
  // new idea starts in among it) and listens for the key.
  await app.settle();
  await app.listening('lumeno:quick-capture');
  await app.emit('lumeno:quick-capture');
  await app.page.waitForSelector('.idea-editor .md-title');
}

// Opens an existing idea the way the top bar search does.
async function openIdeaBySearch(app, title) {
  const field = app.page.getByRole('combobox', { name: '搜索全部…' });
  await field.fill(title);
  await field.press('Enter');
  await app.page.locator('.global-search-row[data-kind="ideas"]', { hasText: title }).click();
  await app.page.waitForFunction((expected) => document.querySelector('.idea-editor .md-title')?.value === expected, title);
}

const draftOf = (page) => page.evaluate((key) => localStorage.getItem(key), DRAFT_KEY);

test('a new idea keeps a draft across a reload, offers it back, and Save creates it once', async () => {
  await withApp({}, async (app) => {
    const { page } = app;
    await openNewIdea(app);
    const save = page.locator('.idea-menu').getByRole('button', { name: '保存' });
    assert.equal(await page.locator('.idea-page-tag').textContent(), '新想法');
    assert.equal(await save.isDisabled(), true, 'a blank title keeps Save disabled');

    await page.locator('.md-textarea').fill('Body first');
    assert.equal(await save.isDisabled(), true, 'a body alone does not enable Save');
    assert.deepEqual(JSON.parse(await draftOf(page)), { title: '', body: 'Body first', status: 'wfstate_inbox' });
    await page.locator('.md-title').fill('  Tide notes ');
    assert.deepEqual(JSON.parse(await draftOf(page)), { title: '  Tide notes ', body: 'Body first', status: 'wfstate_inbox' });

    await app.reload();
    await openNewIdea(app);
    await page.getByText('已恢复未保存的草稿').waitFor();
    assert.equal(await page.locator('.md-title').inputValue(), '  Tide notes ');
    assert.equal(await page.locator('.md-textarea').inputValue(), 'Body first');

    app.clearCommands();
    await save.click();
    await page.waitForFunction(() => document.querySelector('.idea-page-tag')?.textContent === '编辑想法');
    assert.deepEqual(app.commandsNamed('idea_add').map((c) => c.args), [
      { title: 'Tide notes', body: 'Body first', folderId: null, workflowStateId: 'wfstate_inbox' },
    ]);
    assert.equal(await draftOf(page), null, 'the draft is gone after the create');
    assert.deepEqual(app.pageErrors, []);
  });
});

test('a new idea takes the first keys in its title (quick capture, New Idea); an existing idea leaves the focus alone', async () => {
  await withApp({ seed: (host) => host.send('idea_add', { title: 'Kept', body: '' }) }, async (app) => {
    const { page } = app;
    const title = page.locator('.md-title');
    // the focus where quick capture finds it: on the rail
    await page.getByRole('button', { name: '设置' }).focus();
    await openNewIdea(app);
    await page.keyboard.type('Caught at once');
    assert.equal(await title.inputValue(), 'Caught at once');

    await page.getByRole('navigation', { name: '想法导航' }).getByRole('button', { name: '想法' }).click();
    await page.getByRole('button', { name: '新想法' }).click();
    await page.waitForFunction(() => document.activeElement?.matches('.idea-editor .md-title'));
    assert.equal(await title.inputValue(), 'Caught at once', 'the draft comes back, with the caret in its title');

    await openIdeaBySearch(app, 'Kept');
    await app.settle();
    assert.equal(await page.evaluate(() => document.activeElement?.matches('.md-title, .md-textarea')), false);
  });
});

test('discarding a restored draft empties the editor and the stored draft', async () => {
  const storage = { [DRAFT_KEY]: JSON.stringify({ title: '', body: 'only a body', status: 'wfstate_active' }) };
  await withApp({ storage }, async (app) => {
    const { page } = app;
    await openNewIdea(app);
    await page.getByText('已恢复未保存的草稿').waitFor();
    assert.equal(await page.locator('.idea-create-state select').inputValue(), 'wfstate_active');
    await page.getByRole('button', { name: '丢弃草稿' }).click();
    assert.equal(await page.locator('.md-textarea').inputValue(), '');
    assert.equal(await page.locator('.idea-create-state select').inputValue(), 'wfstate_inbox');
    assert.equal(await draftOf(page), null);
  });
});

test('an existing idea: quick keys give one idea_edit 1200 ms after the last, with the save states in order', async () => {
  let id;
  await withApp({ seed: async (host) => (id = await host.send('idea_add', { title: 'Harbour', body: 'start' })) }, async (app) => {
    const { page } = app;
    await openIdeaBySearch(app, 'Harbour');
    assert.equal(await page.locator('.idea-page-tag').textContent(), '编辑想法');
    await page.evaluate(() => {
      window.__saveStates = [];
      window.__savingAt = {};
      const record = () => {
        const state = document.querySelector('.idea-save-status')?.dataset.saveStatus ?? 'idle';
        if (window.__saveStates.at(-1) !== state) window.__saveStates.push(state);
        if (state === 'saving') window.__savingAt.saving ??= performance.now();
      };
      new MutationObserver(record).observe(document.querySelector('.idea-status-bar'), { subtree: true, childList: true, attributes: true, characterData: true });
      // Taken as the input event sets out (capture on window), before the page's own handler
      // starts its timer: taken after it, a busy page's handler time came off the delay.
      window.addEventListener('input', (event) => {
        if (event.target.matches('.md-textarea')) window.__savingAt.lastInput = performance.now();
      }, true);
    });
    app.clearCommands();
    const body = page.locator('.md-textarea');
    await body.click();
    await page.keyboard.press('End');
    await page.keyboard.type('abc', { delay: 150 });
    // Saved once, 1200 ms or more after the last key (below): nothing right after it.
    assert.equal(app.commandsNamed('idea_edit').length, 0, 'nothing is saved right after the last key');
    await page.locator('[data-save-status="saved"]').waitFor();
    const { saving, lastInput } = await page.evaluate(() => window.__savingAt);
    assert.ok(saving - lastInput >= 1200, `saved ${saving - lastInput} ms after the last key`);
    assert.deepEqual(app.commandsNamed('idea_edit').map((c) => c.args), [{ id, title: 'Harbour', body: 'startabc' }]);
    assert.deepEqual(await page.evaluate(() => window.__saveStates), ['unsaved', 'saving', 'saved']);
    assert.equal(await page.locator('.idea-status-bar').textContent().then((s) => s.replace(/\s+/g, ' ').trim()), '已保存 行 1 8 字符');

    // a blank title sends nothing and the state stays "Unsaved"
    app.clearCommands();
    await page.locator('.md-title').fill('   ');
    await app.settle({ within: 1500 }); // past the autosave's 1200 ms
    assert.equal(app.commandsNamed('idea_edit').length, 0);
    assert.equal(await page.locator('.idea-save-status').textContent(), '未保存');
    assert.equal(await page.locator('.idea-menu').getByRole('button', { name: '保存' }).isDisabled(), true);

    // Escape with focus outside the fields saves and leaves the editor
    await page.locator('.md-title').fill('Harbour 2');
    await page.locator('.idea-page-tag').click();
    await page.keyboard.press('Escape');
    await page.locator('.idea-editor').waitFor({ state: 'detached' });
    assert.equal((await app.seed('idea_get', { id })).title, 'Harbour 2');

    // leaving through the breadcrumb before the autosave fires still saves
    await openIdeaBySearch(app, 'Harbour 2');
    await page.locator('.md-textarea').fill('left at once');
    app.clearCommands();
    await page.getByRole('navigation', { name: '想法导航' }).getByRole('button', { name: '想法' }).click();
    await page.locator('.idea-editor').waitFor({ state: 'detached' });
    await app.settle();
    assert.deepEqual(app.commandsNamed('idea_edit').map((c) => c.args), [{ id, title: 'Harbour 2', body: 'left at once' }]);
    assert.deepEqual(app.pageErrors, []);
  });
});

test('Markdown keys in the text area: list continuation, bold, indent; Escape in the text area stays', async () => {
  await withApp({}, async (app) => {
    const { page } = app;
    await openNewIdea(app);
    const body = page.locator('.md-textarea');
    await body.click();
    await page.keyboard.type('- [x] done');
    await page.keyboard.press('Enter');
    // typed at once after Enter: the keys must land after the new marker, in order
    await page.keyboard.type('next');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Enter');
    assert.equal(await body.inputValue(), '- [x] done\n- [ ] next\n');
    await page.keyboard.type('3) three');
    await page.keyboard.press('Enter');
    assert.equal(await body.inputValue(), '- [x] done\n- [ ] next\n3) three\n4) ');
    await page.keyboard.press('Tab');
    assert.equal(await body.inputValue(), '- [x] done\n- [ ] next\n3) three\n  4) ');
    await page.keyboard.press('Shift+Tab');
    // the outdent selects the line; the caret goes to its end before Bold
    assert.equal(await body.evaluate((el) => el.value.slice(el.selectionStart, el.selectionEnd)), '4) ');
    await page.keyboard.press('End');
    await page.keyboard.press('Control+b');
    await page.waitForFunction(() => document.querySelector('.md-textarea').value.endsWith('4) **加粗文字**'));
    const selected = await body.evaluate((el) => el.value.slice(el.selectionStart, el.selectionEnd));
    assert.equal(selected, '加粗文字');
    await page.keyboard.press('Escape');
    assert.equal(await page.locator('.idea-editor').count(), 1, 'Escape in the text area does nothing');
    // the toolbar: tooltip and declared shortcut
    const bold = page.locator('.md-tool[data-tool="bold"]');
    assert.equal(await bold.getAttribute('title'), 'Ctrl / ⌘ + B');
    assert.equal(await bold.getAttribute('aria-keyshortcuts'), 'control+b');
    assert.equal(await page.locator('.md-tool').count(), 13);
  });
});

test('preview: a hostile body renders inert, links open outside, the empty text; the live split', async () => {
  await withApp({}, async (app) => {
    const { page } = app;
    await openNewIdea(app);
    await page.locator('.v-filter-tab[data-mode="preview"]').click();
    assert.equal(await page.locator('.md-preview-empty').textContent(), '暂无可预览的内容。');
    assert.equal(await page.locator('.md-tool[data-tool="bold"]').isDisabled(), true);

    await page.locator('.v-filter-tab[data-mode="write"]').click();
    await page.locator('.md-textarea').fill(
      [
        '<script>window.__pwned = 1</script>',
        '<img src="x" onerror="window.__pwned = 2">',
        '<a href="javascript:window.__pwned=3">js</a>',
        '<form><button>send</button></form>',
        '[out](https://example.org/)',
      ].join('\n\n'),
    );
    await page.locator('.v-filter-tab[data-mode="live"]').click();
    const preview = page.locator('.md-preview');
    await preview.locator('a', { hasText: 'out' }).waitFor();
    await imagesDone(preview);
    await app.settle();
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
    assert.equal(await preview.locator('script, form, [onerror]').count(), 0);
    assert.equal(await preview.locator('[href^="javascript"]').count(), 0);
    const link = preview.locator('a', { hasText: 'out' });
    assert.equal(await link.getAttribute('target'), '_blank');
    assert.equal(await link.getAttribute('rel'), 'noopener noreferrer');

    // the split: starts at 50, keys move it within 20..80, a double-click returns it to 50
    const divider = page.getByRole('separator');
    assert.equal(await divider.getAttribute('aria-valuenow'), '50');
    await divider.focus();
    for (let i = 0; i < 20; i += 1) await page.keyboard.press('ArrowLeft');
    assert.equal(await divider.getAttribute('aria-valuenow'), '20');
    await page.keyboard.press('Home');
    assert.equal(await divider.getAttribute('aria-valuenow'), '50');
    const box = await divider.boundingBox();
    await page.mouse.move(box.x, box.y + 50);
    await page.mouse.down();
    await page.mouse.move(1270, box.y + 50, { steps: 4 });
    await page.mouse.up();
    assert.equal(await divider.getAttribute('aria-valuenow'), '80');
    await divider.dblclick();
    assert.equal(await divider.getAttribute('aria-valuenow'), '50');
  });
});

test('votes: five built-in perspectives, vote_add with exact arguments, the average, a refused vote rolls back', async () => {
  let id;
  await withApp({ seed: async (host) => (id = await host.send('idea_add', { title: 'Vote me', body: '' })) }, async (app) => {
    const { page } = app;
    await openIdeaBySearch(app, 'Vote me');
    await page.locator('summary', { hasText: '投票' }).click();
    const rows = page.locator('.review-row');
    await rows.first().waitFor();
    assert.deepEqual(await rows.locator('.review-name').allTextContents(), ['价值', '成本', '风险', '可行性', '紧迫性']);
    assert.equal(await page.getByTestId('review-average').textContent(), '—');

    app.clearCommands();
    const value = rows.filter({ hasText: '价值' });
    await value.getByRole('button', { name: '+2' }).click();
    await page.waitForFunction(() => document.querySelector('[data-testid="review-average"]').textContent === '2.0');
    const perspective = 'persp_default_价值';
    assert.deepEqual(app.commandsNamed('vote_add').map((c) => c.args), [{ idea: id, perspective, score: 2, reason: null }]);
    await rows.filter({ hasText: '成本' }).getByRole('button', { name: '-1' }).click();
    await page.waitForFunction(() => document.querySelector('[data-testid="review-average"]').textContent === '0.5');
    assert.match(await page.locator('.review-progress').textContent(), /^2\/5/);

    // the perspective goes away behind the page's back: the next vote is refused and undone
    await app.seed('perspective_remove', { id: perspective });
    await value.getByRole('button', { name: '-2' }).click();
    await page.locator('[role="status"][data-type="error"]').waitFor();
    assert.equal(await value.locator('.review-score.is-active').textContent(), '+2');
    assert.equal(await page.getByTestId('review-average').textContent(), '0.5');
    assert.equal(await page.locator('[data-type="error"]').getByRole('button', { name: '重试' }).count(), 1);
    assert.deepEqual(app.pageErrors, []);
  });
});

test('tools panel: export message, linked todos and events, decision labels, adding and removing a perspective', async () => {
  let id;
  await withApp(
    {
      seed: async (host) => {
        id = await host.send('idea_add', { title: 'Toolbox', body: 'b' });
        await host.send('todo_add', { title: 'Linked todo', status: 'open', idea: id });
        await host.send('calendar_add', { title: 'Linked event', startAt: Date.UTC(2026, 11, 20, 2), allDay: false, linkedIdeaId: id });
        await host.send('decision_add', { entityType: 'idea', entityId: id, kind: 'merge', summary: 'Merged with X', rationale: 'same thing' });
      },
    },
    async (app) => {
      const { page } = app;
      await openIdeaBySearch(app, 'Toolbox');
      const tools = page.locator('.idea-tools');
      await tools.getByRole('button', { name: '导出到 Obsidian' }).click();
      await tools.locator('.idea-tools-message').waitFor();
      assert.match(await tools.locator('.idea-tools-message').textContent(), /^已导出：.*\.md$/);
      assert.deepEqual(app.commandsNamed('export_obsidian').map((c) => c.args), [{ idea: id }]);

      await tools.locator('summary', { hasText: '关联工作' }).click();
      const linked = tools.locator('.linked-work');
      assert.deepEqual(await linked.locator('h4').allTextContents(), ['待办', '日历']);
      assert.match(await linked.textContent(), /Linked todo\s*打开/);
      assert.match(await linked.textContent(), /Linked event\s*2026年12月20日/);

      await tools.locator('summary', { hasText: '决策记录' }).click();
      const decisions = tools.locator('.decision-records');
      assert.equal(await decisions.locator('.decision-type').allTextContents().then((all) => all.includes('合并')), true);
      assert.equal(await decisions.locator('.decision-summary', { hasText: 'Merged with X' }).count(), 1);
      assert.equal(await decisions.locator('.decision-rationale', { hasText: 'same thing' }).count(), 1);

      await tools.locator('summary', { hasText: '投票' }).click();
      await tools.locator('summary', { hasText: '管理视角' }).click();
      const add = tools.getByRole('button', { name: '添加视角' });
      assert.equal(await add.isDisabled(), true, 'a blank name cannot be added');
      await tools.getByPlaceholder('视角名称').fill('  Joy ');
      await tools.getByRole('spinbutton').fill('2');
      app.clearCommands();
      await add.click();
      await tools.locator('.review-row', { hasText: 'Joy' }).waitFor();
      assert.deepEqual(app.commandsNamed('perspective_add').map((c) => c.args), [{ name: 'Joy', description: null, weight: 2 }]);
      assert.equal(await tools.getByPlaceholder('视角名称').inputValue(), '');
      assert.equal(await tools.getByRole('spinbutton').inputValue(), '1');

      const remove = tools.locator('.review-manage-list li', { hasText: 'Joy' }).getByRole('button');
      await remove.click();
      assert.equal(await remove.textContent(), '✓?');
      assert.equal(app.commandsNamed('perspective_remove').length, 0, 'the first click only arms');
      await remove.click();
      await tools.locator('.review-row', { hasText: 'Joy' }).waitFor({ state: 'detached' });
      assert.equal(app.commandsNamed('perspective_remove').length, 1);
      assert.deepEqual(app.pageErrors, []);
    },
  );
});
