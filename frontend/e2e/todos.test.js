import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withApp } from './harness.js';

async function openTodos(page) {
  await page.locator('.rail-item[data-module="todos"]').click();
  await page.locator('.todo-workbench').waitFor();
}

const titles = (page) => page.locator('.todo-row .todo-title').allTextContents();

async function seedTodos(host, names) {
  const ids = [];
  for (const title of names) ids.push(await host.send('todo_add', { title, status: 'open' }));
  return ids;
}

test('adding, completing and clearing the archive send the exact commands and reasons', async () => {
  const seedArchived = async (host) => {
    const id = await host.send('todo_add', { title: 'Old', status: 'open' });
    await host.send('todo_status', { id, status: 'completed', reason: 'seed' });
  };
  await withApp({ seed: seedArchived }, async (app) => {
    const { page } = app;
    await openTodos(page);
    await page.getByText('没有活跃待办').waitFor();
    assert.equal(await page.locator('.todo-count').count(), 0, 'no count at 0');

    await page.getByRole('button', { name: '新建待办' }).click();
    const draft = page.getByPlaceholder('按 Shift+Enter 换行');
    await draft.fill('Buy tea');
    await draft.press('Shift+Enter');
    await draft.pressSequentially('green');
    await draft.press('Enter');
    await page.locator('.todo-row').first().waitFor();
    assert.deepEqual(app.commandsNamed('todo_add').map((c) => c.args), [
      { title: 'Buy tea\ngreen', description: null, dueAt: null, idea: null, status: 'open' },
    ]);
    assert.deepEqual(await titles(page), ['Buy tea\ngreen']);
    assert.equal(await page.locator('.todo-count').textContent(), '1');
    const lineBreak = await page.locator('.todo-title').evaluate((el) => el.getBoundingClientRect().height > 30);
    assert.ok(lineBreak, 'the line break shows');

    const [id] = (await app.seed('todo_list', { statuses: ['open'] })).map((todo) => todo.id);
    await page.locator('.todo-row .todo-check').first().check({ force: true });
    await page.getByText('没有活跃待办').waitFor();
    assert.deepEqual(app.commandsNamed('todo_status').map((c) => c.args), [
      { id, status: 'completed', reason: '从桌面界面归档' },
    ]);

    await page.getByRole('group', { name: '待办筛选' }).getByRole('button', { name: '归档' }).click();
    assert.deepEqual(await titles(page), ['Buy tea\ngreen', 'Old'], 'newest completion first');
    assert.equal(await page.locator('.todo-row .todo-check:disabled').count(), 2);
    app.clearCommands();
    await page.getByRole('button', { name: '清空归档' }).click();
    await page.getByText('没有已归档待办').waitFor();
    const deletes = app.commandsNamed('todo_delete').map((c) => c.args);
    assert.equal(deletes.length, 2);
    assert.ok(deletes.every((args) => args.reason === '从桌面界面删除'));
    assert.deepEqual((await app.seed('todo_list', {})).length, 0);
  });
});

test('dragging reorders by the index rule and sends the whole order', async () => {
  await withApp({}, async (app) => {
    const ids = await seedTodos(app.host, ['One', 'Two', 'Three', 'Four', 'Five']);
    const { page } = app;
    await openTodos(page);
    await page.locator('.todo-row').nth(4).waitFor();

    const row = (title) => page.locator('.todo-row', { hasText: title });
    await row('One').dragTo(row('Three'));
    await page.waitForFunction(() => document.querySelector('.todo-row .todo-title')?.textContent === 'Two');
    assert.deepEqual(await titles(page), ['Two', 'Three', 'One', 'Four', 'Five']);
    assert.deepEqual(app.commandsNamed('todo_reorder').at(-1).args, { ids: [ids[1], ids[2], ids[0], ids[3], ids[4]] });

    await row('Five').dragTo(row('Three'));
    await page.waitForFunction(() => document.querySelectorAll('.todo-row .todo-title')[1]?.textContent === 'Five');
    assert.deepEqual(await titles(page), ['Two', 'Five', 'Three', 'One', 'Four']);

    await page.reload();
    await openTodos(page);
    await page.locator('.todo-row').nth(4).waitFor();
    assert.deepEqual(await titles(page), ['Two', 'Five', 'Three', 'One', 'Four'], 'the order is stored');
  });
});

test('rename by double-click, Escape cancels, and the context menu deletes', async () => {
  await withApp({ storage: { v4_locale: 'en' } }, async (app) => {
    const [first] = await seedTodos(app.host, ['Draft plan', 'Keep']);
    const { page } = app;
    await openTodos(page);
    await page.locator('.todo-row').nth(1).waitFor();

    await page.getByText('Draft plan').dblclick();
    const field = page.locator('.todo-edit');
    await field.fill('Final plan');
    await field.press('Enter');
    await page.getByText('Final plan').waitFor();
    assert.deepEqual(app.commandsNamed('todo_edit').map((c) => c.args), [{ id: first, title: 'Final plan' }]);

    await page.getByText('Final plan').dblclick();
    await page.locator('.todo-edit').fill('   ');
    await page.locator('.todo-edit').press('Escape');
    assert.equal(await page.locator('.todo-edit').count(), 0);
    assert.equal(app.commandsNamed('todo_edit').length, 1, 'Escape sends nothing');

    await page.getByText('Keep').click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Delete' }).click();
    await page.waitForFunction(() => document.querySelectorAll('.todo-row').length === 1);
    assert.equal(app.commandsNamed('todo_delete')[0].args.reason, 'Deleted from desktop UI');
  });
});
