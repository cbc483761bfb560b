import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withApp } from './harness.js';
import { STATE, addIdea, box, card, center, drag, mapReady, moveSeeded } from './mapHelpers.js';

async function seededMap(app, ideas) {
  const ids = [];
  for (const [title, state] of ideas) {
    const id = await addIdea(app, title);
    if (state !== STATE.inbox) {
      if (state !== STATE.active) await moveSeeded(app, id, STATE.active);
      if (state === STATE.voted) await moveSeeded(app, id, STATE.review);
      await moveSeeded(app, id, state);
    }
    ids.push(id);
  }
  await app.reload();
  await mapReady(app.page);
  app.clearCommands();
  return ids;
}

const toastTexts = (page) => page.locator('.toast-region [role="status"]').allTextContents();

test('dragging a card along a draggable transition moves it; Undo shows only when the way back exists', async () => {
  await withApp({}, async (app) => {
    const { page } = app;
    const [id] = await seededMap(app, [['Kettle', STATE.inbox]]);

    await drag(page, await center(card(page, id)), await center(box(page, STATE.active)));
    await card(page, id).and(page.locator(`[data-state-id="${STATE.active}"] .map-card`)).waitFor();
    assert.deepEqual(app.commandsNamed('idea_status').map((c) => c.args), [
      { id, workflowStateId: STATE.active, reason: '' },
    ]);
    const first = page.locator('[role="status"]', { hasText: '已移动到 Active' });
    await first.waitFor();
    assert.equal(await first.getByRole('button', { name: '撤销' }).count(), 0, 'no way back from Active to Inbox');

    await drag(page, await center(card(page, id)), await center(box(page, STATE.review)));
    const second = page.locator('[role="status"]', { hasText: '已移动到 Review' });
    await second.waitFor();
    app.clearCommands();
    await second.getByRole('button', { name: '撤销' }).click();
    await page.locator(`[data-state-id="${STATE.active}"] .map-card[data-idea-id="${id}"]`).waitFor();
    assert.deepEqual(app.commandsNamed('idea_status').map((c) => c.args), [
      { id, workflowStateId: STATE.active, reason: '' },
    ]);
  });
});

test('an illegal drop sends nothing, flashes the box and shows the hint; so does a drop on its own box', async () => {
  await withApp({}, async (app) => {
    const { page } = app;
    const [id] = await seededMap(app, [['Kettle', STATE.inbox]]);

    await drag(page, await center(card(page, id)), await center(box(page, STATE.review)));
    await page.locator(`.state-node.flash[data-state-id="${STATE.review}"]`).waitFor();
    assert.equal(await page.locator('.idea-map-hint').textContent(), '请按顺序变更状态');
    assert.equal(await card(page, id).getAttribute('class').then((c) => c.includes('bouncing')), true);

    const own = await box(page, STATE.inbox).boundingBox();
    await drag(page, await center(card(page, id)), { x: own.x + own.width / 2, y: own.y + own.height - 10 });
    await page.locator(`.state-node.flash[data-state-id="${STATE.inbox}"]`).waitFor();
    await app.settle();
    assert.equal(app.commandsNamed('idea_status').length, 0);
  });
});

test('a transition that requires a reason asks for it: Cancel sends nothing, Enter sends the typed reason', async () => {
  await withApp({}, async (app) => {
    const { page } = app;
    const workflow = await app.seed('workflow_get');
    const route = workflow.transitions.find((tr) => tr.from_state_id === STATE.inbox && tr.to_state_id === STATE.active);
    await app.seed('workflow_transition_save', { transition: { ...route, requires_reason: true } });
    const [id] = await seededMap(app, [['Kettle', STATE.inbox]]);

    await drag(page, await center(card(page, id)), await center(box(page, STATE.active)));
    const dialog = page.getByRole('dialog', { name: '状态变更' });
    await dialog.waitFor();
    assert.match(await dialog.textContent(), /移动至\s*Active/);
    await dialog.getByRole('button', { name: '取消' }).click();
    await dialog.waitFor({ state: 'detached' });
    assert.equal(app.commandsNamed('idea_status').length, 0);
    assert.equal(await page.locator(`[data-state-id="${STATE.inbox}"] .map-card[data-idea-id="${id}"]`).count(), 1);

    await drag(page, await center(card(page, id)), await center(box(page, STATE.active)));
    await dialog.waitFor();
    await dialog.getByPlaceholder('变更原因（可选）').fill('ready to start');
    await page.keyboard.press('Enter');
    await page.locator(`[data-state-id="${STATE.active}"] .map-card[data-idea-id="${id}"]`).waitFor();
    assert.deepEqual(app.commandsNamed('idea_status').map((c) => c.args), [
      { id, workflowStateId: STATE.active, reason: 'ready to start' },
    ]);
  });
});

test('the card menu deletes through the dialog with the typed reason', async () => {
  await withApp({}, async (app) => {
    const { page } = app;
    const [id] = await seededMap(app, [['Old note', STATE.active]]);
    await card(page, id).click({ button: 'right' });
    const menu = page.getByRole('menu');
    assert.deepEqual(await menu.getByRole('menuitem').allTextContents().then((l) => l.map((s) => s.trim())), [
      '重命名', '导出到 Obsidian', 'Paused', 'Review', '删除',
    ]);
    await menu.getByRole('menuitem', { name: '删除' }).click();
    const dialog = page.getByRole('dialog', { name: '状态变更' });
    assert.match(await dialog.textContent(), /这将把想法移动至已删除/);
    await dialog.getByPlaceholder('删除原因（可选）').fill('duplicate');
    await dialog.getByRole('button', { name: '删除' }).click();
    await card(page, id).waitFor({ state: 'detached' });
    assert.deepEqual(app.commandsNamed('idea_delete').map((c) => c.args), [{ id, reason: 'duplicate' }]);
  });
});

test('Ctrl+click selects several cards and the bulk bar moves them with one command; the entry state is never offered', async () => {
  await withApp({}, async (app) => {
    const { page } = app;
    const ids = await seededMap(app, [['One', STATE.active], ['Two', STATE.active], ['Three', STATE.paused]]);
    await card(page, ids[0]).click({ modifiers: ['Control'] });
    await card(page, ids[2]).click({ modifiers: ['Control'] });
    const bar = page.getByRole('toolbar', { name: '批量操作' });
    assert.equal(await bar.locator('.bulk-bar-count').textContent(), '已选 2 个');
    const options = await bar.locator('option').allTextContents();
    assert.deepEqual(options, ['移动到…', 'Paused', 'Active', 'Review', 'Voted', 'Archived']);
    const move = bar.getByRole('button', { name: '移动', exact: true });
    assert.equal(await move.isDisabled(), true);
    await bar.locator('select').selectOption(STATE.review);
    await move.click();
    // Paused has no transition to Review: the command skips that one
    await page.locator('[role="status"]', { hasText: '已移动 1/2 到 Review' }).waitFor();
    assert.deepEqual(app.commandsNamed('idea_bulk_status').map((c) => c.args), [
      { ids: [ids[0], ids[2]], workflowStateId: STATE.review, reason: '' },
    ]);
    await bar.waitFor({ state: 'detached' });
    assert.deepEqual(
      await page.locator(`[data-state-id="${STATE.review}"] .map-card`).evaluateAll((els) => els.map((el) => el.dataset.ideaId)),
      [ids[0]],
    );
  });
});

test('a click on a card selects only it and clears a multi-selection', async () => {
  await withApp({}, async (app) => {
    const { page } = app;
    const ids = await seededMap(app, [['One', STATE.active], ['Two', STATE.active]]);
    await card(page, ids[0]).click({ modifiers: ['Control'] });
    await page.getByRole('toolbar', { name: '批量操作' }).waitFor();
    await card(page, ids[1]).click();
    await page.getByRole('toolbar', { name: '批量操作' }).waitFor({ state: 'detached' });
    assert.equal(await card(page, ids[1]).getAttribute('aria-pressed'), 'true');
    assert.equal(await card(page, ids[0]).getAttribute('aria-pressed'), 'false');
  });
});
