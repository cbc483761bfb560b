// Trash, archive and the top bar search against the real host.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { imagesDone, withApp } from './harness.js';

async function addIdea(host, title, body = '', state = undefined) {
  const id = await host.send('idea_add', { title, body, ...(state ? { workflowStateId: state } : {}) });
  return id;
}

// inbox → active → review → voted → archived, each move one the workflow allows.
async function archiveIdea(host, id) {
  for (const state of ['wfstate_active', 'wfstate_review', 'wfstate_voted', 'wfstate_archived']) {
    await host.send('idea_status', { id, workflowStateId: state, reason: '' });
  }
}

async function openModule(page, module) {
  await page.locator(`.rail-item[data-module="${module}"]`).click();
  await page.waitForSelector(`main[data-active-module="${module}"]`);
}

const trashTitles = (page) => page.locator('.trash-entry .trash-entry-title').allTextContents();

test('trash: filters, restore back onto the map, permanent delete and empty trash', async () => {
  const ids = {};
  await withApp(
    {
      seed: async (host) => {
        ids.alpha = await addIdea(host, 'Alpha plan', 'first body');
        ids.beta = await addIdea(host, 'Beta', 'mentions alpha inside');
        ids.gamma = await addIdea(host, 'Gamma');
        await host.send('idea_status', { id: ids.beta, workflowStateId: 'wfstate_active', reason: '' });
        for (const id of [ids.alpha, ids.beta, ids.gamma]) await host.send('idea_delete', { id, reason: 'test' });
      },
    },
    async (app) => {
      const { page } = app;
      await openModule(page, 'trash');
      await page.waitForSelector('.trash-entry');
      assert.deepEqual((await trashTitles(page)).sort(), ['Alpha plan', 'Beta', 'Gamma']);
      assert.equal(await page.locator('.trash-details-pane h2').textContent(), '想法详情', 'the first entry is selected');

      // search over title and body, any case
      await page.getByPlaceholder('搜索标题或正文…').fill('  ALPHA ');
      assert.deepEqual((await trashTitles(page)).sort(), ['Alpha plan', 'Beta']);
      // former state tab: Beta was deleted from Active
      const stateTabs = page.getByRole('group', { name: '想法状态筛选' });
      await stateTabs.getByRole('button', { name: 'Active', exact: true }).click();
      assert.deepEqual(await trashTitles(page), ['Beta']);
      await page.getByRole('button', { name: '清除搜索' }).click();
      assert.deepEqual(await trashTitles(page), ['Beta']);
      await stateTabs.getByRole('button', { name: '全部' }).click();
      // everything was deleted moments ago: the Day tab keeps all of it
      await page.getByRole('group', { name: '回收时间筛选' }).getByRole('button', { name: '一天' }).click();
      assert.equal((await trashTitles(page)).length, 3);

      // restore sends the id alone and the idea goes back to its former state on the map
      app.clearCommands();
      await page.locator('.trash-entry', { hasText: 'Alpha plan' }).getByRole('button', { name: '恢复' }).click();
      await page.locator('.trash-entry', { hasText: 'Alpha plan' }).waitFor({ state: 'detached' });
      assert.deepEqual(app.commandsNamed('idea_restore').map((c) => c.args), [{ id: ids.alpha }]);
      // an idea deleted from the entry state comes back in Active
      const restored = await app.seed('idea_get', { id: ids.alpha });
      assert.equal(restored.workflow_state_id, 'wfstate_active');

      // permanent delete: no confirmation
      await page.locator('.trash-entry', { hasText: 'Beta' }).getByRole('button', { name: '彻底删除' }).click();
      await page.locator('.trash-entry', { hasText: 'Beta' }).waitFor({ state: 'detached' });
      assert.deepEqual(app.commandsNamed('idea_hard_delete').map((c) => c.args), [{ id: ids.beta }]);

      // empty trash while a search hides the last entry: it goes too
      await page.getByPlaceholder('搜索标题或正文…').fill('nothing matches');
      assert.equal(await page.locator('.trash-empty').textContent(), '回收 中没有想法');
      await page.getByRole('button', { name: '清空回收' }).click();
      await page.getByRole('button', { name: '清空回收' }).waitFor({ state: 'detached' });
      assert.deepEqual(app.commandsNamed('idea_empty_trash').map((c) => c.args), [{}]);
      assert.deepEqual(await app.seed('trash_list'), []);
      assert.equal(await page.locator('.trash-details-none').textContent(), '选择一个想法以查看');

      assert.deepEqual(app.pageErrors, []);
    },
  );
});

test('archive: read-only document renders a hostile body inert; links open outside; delete from the document; move back with a reason', async () => {
  const hostile = [
    '# Heading',
    '<script>window.__pwned = "script"</script>',
    '<img src="x" onerror="window.__pwned = \'img\'">',
    '[click](javascript:window.__pwned=1)',
    '<form action="https://evil.test"><input name="q"><button>go</button></form>',
    '<map name="m"><area shape="rect" coords="0,0,10,10" href="https://example.org/area"></map>',
    '[site](https://example.org/page)',
  ].join('\n\n');
  const ids = {};
  await withApp(
    {
      seed: async (host) => {
        ids.hostile = await addIdea(host, 'Hostile', hostile);
        ids.empty = await addIdea(host, 'Blank page', '');
        await archiveIdea(host, ids.hostile);
        await archiveIdea(host, ids.empty);
      },
    },
    async (app) => {
      const { page } = app;
      await openModule(page, 'archive');
      await page.waitForSelector('.archive-row');
      assert.deepEqual(await page.locator('.archive-row .archive-title').allTextContents(), ['Blank page', 'Hostile']);

      await page.locator('.archive-row', { hasText: 'Hostile' }).click();
      const doc = page.getByRole('region', { name: '想法详情' });
      await doc.locator('.md-preview h1', { hasText: 'Heading' }).waitFor();
      await imagesDone(doc.locator('.md-preview'));
      await app.settle();
      assert.equal(await page.evaluate(() => window.__pwned), undefined);
      const inert = await doc.locator('.md-preview').evaluate((el) => ({
        scripts: el.querySelectorAll('script').length,
        forms: el.querySelectorAll('form').length,
        handlers: [...el.querySelectorAll('*')].filter((n) => [...n.attributes].some((a) => a.name.startsWith('on'))).length,
        jsLinks: [...el.querySelectorAll('[href]')].filter((n) => /^\s*javascript:/i.test(n.getAttribute('href'))).length,
        links: [...el.querySelectorAll('a[href], area[href]')].map((n) => [n.localName, n.getAttribute('target'), n.getAttribute('rel')]),
      }));
      assert.deepEqual(
        { ...inert, links: undefined },
        { scripts: 0, forms: 0, handlers: 0, jsLinks: 0, links: undefined },
      );
      assert.ok(inert.links.length >= 1);
      for (const link of inert.links) assert.deepEqual(link.slice(1), ['_blank', 'noopener noreferrer']);
      assert.equal(await doc.locator('.v-badge').textContent(), '只读');
      assert.equal(await doc.locator(':is(textarea, input, [contenteditable="true"]):not(.md-preview *)').count(), 0);
      await doc.getByRole('button', { name: '← 返回归档' }).click();

      await page.locator('.archive-row', { hasText: 'Blank page' }).click();
      await doc.locator('.md-preview-empty').waitFor();
      assert.equal(await doc.locator('.md-preview-empty').textContent(), '暂无可预览的内容。');
      await doc.getByRole('button', { name: '归档', exact: true }).click();

      // Delete from the document view: the dialog, the command, back to the list without the idea
      await page.locator('.archive-row', { hasText: 'Hostile' }).click();
      await doc.getByRole('button', { name: '删除', exact: true }).click();
      const dialog = page.getByRole('dialog');
      await dialog.getByText('这将把想法移动至已删除').waitFor();
      await dialog.getByRole('textbox').fill('not needed');
      app.clearCommands();
      await dialog.getByRole('button', { name: '删除' }).click();
      await dialog.waitFor({ state: 'detached' });
      assert.deepEqual(app.commandsNamed('idea_delete').map((c) => c.args), [{ id: ids.hostile, reason: 'not needed' }]);
      await page.locator('.archive-row', { hasText: 'Blank page' }).waitFor();
      await page.locator('.archive-row', { hasText: 'Hostile' }).waitFor({ state: 'detached' });

      // the archive gives the menu's export no action: choosing it only closes the menu
      await page.locator('.archive-row', { hasText: 'Blank page' }).click({ button: 'right' });
      await page.getByRole('menuitem', { name: '导出到 Obsidian' }).click();
      await page.getByRole('menuitem').first().waitFor({ state: 'detached' });
      assert.equal(app.commandsNamed('export_obsidian').length, 0);

      // right-click → Move to → the one legal target; the reason is prefilled
      await page.locator('.archive-row', { hasText: 'Blank page' }).click({ button: 'right' });
      await page.getByRole('menuitem', { name: 'Active' }).click();
      await dialog.waitFor();
      assert.match(await dialog.textContent(), /移动至\s*Active/);
      assert.equal(await dialog.getByRole('textbox').inputValue(), '地图拖放');
      app.clearCommands();
      await dialog.getByRole('button', { name: '确认' }).click();
      await dialog.waitFor({ state: 'detached' });
      assert.deepEqual(app.commandsNamed('idea_status').map((c) => c.args), [
        { id: ids.empty, workflowStateId: 'wfstate_active', reason: '地图拖放' },
      ]);
      await page.locator('.archive-row', { hasText: 'Blank page' }).waitFor({ state: 'detached' });
      assert.deepEqual(app.pageErrors, []);
    },
  );
});

test('search: one lower-cased idea_search after the debounce, three groups, opening a hit, the empty text', async () => {
  await withApp(
    {
      seed: async (host) => {
        await addIdea(host, 'Milk tea plan', 'body');
        await addIdea(host, 'Unrelated', 'body');
        await host.send('todo_add', { title: 'Buy MILK', status: 'open' });
        await host.send('calendar_add', { title: 'milk run', startAt: Date.UTC(2026, 11, 20, 2), allDay: false, emoji: '🥛' });
      },
    },
    async (app) => {
      const { page } = app;
      const field = page.getByRole('combobox', { name: '搜索全部…' });
      await field.click();
      app.clearCommands();
      // four input events well within 250 ms of each other, however busy the machine is
      await field.evaluate((el) => {
        for (const text of ['M', 'Mi', 'MiL', 'MiLk']) {
          el.value = text;
          el.dispatchEvent(new Event('input', { bubbles: true }));
        }
      });
      await page.locator('.global-search-group').first().waitFor();
      await app.settle();
      assert.deepEqual(app.commandsNamed('idea_search').map((c) => c.args), [
        { query: 'milk', workflowStateId: null, limit: 8 },
      ]);
      const panel = page.getByRole('listbox');
      assert.deepEqual(await panel.locator('.global-search-group h3').allTextContents(), ['想法', '待办', '日历']);
      assert.deepEqual(await panel.locator('.global-search-title').allTextContents(), ['Milk tea plan', 'Buy MILK', 'milk run']);
      assert.equal(await panel.locator('[data-kind="events"] .global-search-icon').textContent(), '🥛');

      // Escape closes the panel and keeps the text
      await field.press('Escape');
      assert.equal(await panel.count(), 0);
      assert.equal(await field.inputValue(), 'MiLk');

      // Enter runs at once; choosing a todo switches to the todos module and empties the field
      await field.press('Enter');
      await page.locator('.global-search-row[data-kind="todos"]').click();
      await page.waitForSelector('main[data-active-module="todos"]');
      assert.equal(await field.inputValue(), '');

      await field.fill('zzz-nothing');
      await field.press('Enter');
      await page.getByRole('listbox').locator('.global-search-note', { hasText: '没有匹配的想法。' }).waitFor();
      assert.equal(await page.locator('.global-search-group').count(), 0);
      await page.getByRole('button', { name: '清除搜索' }).click();
      assert.equal(await page.getByRole('listbox').count(), 0);

      // an idea hit opens the idea in the editor of the ideas module
      await field.fill('milk tea');
      await field.press('Enter');
      await page.locator('.global-search-row[data-kind="ideas"]').click();
      await page.waitForSelector('main[data-active-module="ideas"]');
      await page.waitForFunction(() => document.querySelector('.idea-editor .md-title')?.value === 'Milk tea plan');
      assert.deepEqual(app.pageErrors, []);
    },
  );
});

test('in a narrow window the search field and its clear button stay clear of the module pill', async () => {
  await withApp({ storage: { v4_locale: 'en' }, contextOptions: { viewport: { width: 760, height: 600 } } }, async (app) => {
    const { page } = app;
    await openModule(page, 'calendar');
    await page.getByRole('combobox', { name: 'Search everything…' }).fill('tea');
    const box = (selector) => page.locator(selector).boundingBox();
    const [field, clear, pill] = [await box('.global-search'), await box('.global-search-clear'), await box('.top-bar-module')];
    assert.ok(field.x + field.width <= pill.x, `the field (right ${field.x + field.width}) ends before the pill (left ${pill.x})`);
    assert.ok(clear.x + clear.width <= pill.x, 'the clear button is not under the pill');
  });
});
