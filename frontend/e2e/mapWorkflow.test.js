import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withApp } from './harness.js';
import { STATE, box, center, drag, emptyAreaOf, mapReady } from './mapHelpers.js';

async function freshMap(app) {
  await mapReady(app.page);
  app.clearCommands();
}

const pipe = (page, from, to) => page.locator(`[data-pipe][data-from="${from}"][data-to="${to}"]`);

/** A point on the pipe's curve (its middle), for clicking it. */
function pipePoint(page, from, to) {
  return pipe(page, from, to).evaluate((el) => {
    const p = el.getPointAtLength(el.getTotalLength() / 2);
    const m = el.getScreenCTM();
    return { x: p.x * m.a + p.y * m.c + m.e, y: p.x * m.b + p.y * m.d + m.f };
  });
}

test('wiring a new transition saves the exact record; wiring an existing one says so and saves nothing', async () => {
  await withApp({}, async (app) => {
    const { page } = app;
    await freshMap(app);
    await drag(page, await emptyAreaOf(page, STATE.paused), await center(box(page, STATE.voted)), { steps: 20 });
    await pipe(page, STATE.paused, STATE.voted).waitFor();
    const [saved] = app.commandsNamed('workflow_transition_save');
    assert.match(saved.args.transition.id, /^wftrans_[0-9a-f]{12}$/);
    assert.deepEqual(saved.args, {
      transition: {
        id: saved.args.transition.id,
        workflow_id: 'default',
        from_state_id: STATE.paused,
        to_state_id: STATE.voted,
        tier: 'primary',
        decision_type: null,
        requires_reason: false,
        requires_review: false,
        draggable: true,
      },
    });

    app.clearCommands();
    await drag(page, await emptyAreaOf(page, STATE.active), await center(box(page, STATE.review)), { steps: 20 });
    await page.getByRole('status').filter({ hasText: '连线已存在' }).waitFor();
    assert.equal(app.commandsNamed('workflow_transition_save').length, 0);
  });
});

test('a wire into the entry state is refused; a short pull does nothing', async () => {
  await withApp({}, async (app) => {
    const { page } = app;
    await freshMap(app);
    await drag(page, await emptyAreaOf(page, STATE.review), await center(box(page, STATE.inbox)), { steps: 20, pause: 50 });
    const start = await emptyAreaOf(page, STATE.paused);
    await page.mouse.move(start.x, start.y);
    await page.mouse.down();
    await page.mouse.move(start.x + 2, start.y + 1);
    await page.mouse.up();
    await app.settle();
    assert.equal(app.commandsNamed('workflow_transition_save').length, 0);
    assert.equal(await page.locator('.wire-preview').count(), 0);
  });
});

test('a click on a two-way pipe breaks both directions after 220 ms; a double-click selects it instead', async () => {
  await withApp({}, async (app) => {
    const { page } = app;
    await freshMap(app);
    const at = await pipePoint(page, STATE.active, STATE.review);
    await page.mouse.dblclick(at.x, at.y);
    await app.settle(); // the single click's 220 ms wait has run out or was cancelled
    assert.equal(app.commandsNamed('workflow_transition_delete').length, 0);
    assert.equal(await pipe(page, STATE.active, STATE.review).getAttribute('aria-pressed'), 'true');

    const again = await pipePoint(page, STATE.active, STATE.review); // the rail opened and the view followed
    await page.mouse.click(again.x, again.y);
    await pipe(page, STATE.active, STATE.review).waitFor({ state: 'detached' });
    const workflow = await app.seed('workflow_get');
    const between = (a, b) => workflow.transitions.filter((tr) => tr.from_state_id === a && tr.to_state_id === b);
    assert.equal(between(STATE.active, STATE.review).length + between(STATE.review, STATE.active).length, 0);
    assert.equal(app.commandsNamed('workflow_transition_delete').length, 2);
  });
});

test('a state is created, renamed, recoloured, resized and deleted; a state with ideas cannot be deleted', async () => {
  await withApp({}, async (app) => {
    const { page } = app;
    await app.seed('idea_add', { title: 'Held', body: '' });
    await app.reload();
    await freshMap(app);

    // create
    const canvas = await page.locator('.map-canvas').boundingBox();
    await page.mouse.click(canvas.x + 60, canvas.y + 60, { button: 'right' });
    await page.getByRole('menuitem', { name: '在此新建状态' }).click();
    const editor = page.getByRole('dialog', { name: '编辑状态' });
    await editor.getByLabel('名称').fill('Parked');
    await editor.getByRole('button', { name: '#e3c133' }).click();
    await editor.getByRole('button', { name: '确认' }).click();
    await editor.waitFor({ state: 'detached' });
    const [created] = app.commandsNamed('workflow_state_save').map((c) => c.args.workflowState);
    assert.match(created.id, /^wfstate_[0-9a-f]{12}$/);
    assert.deepEqual(
      { ...created, id: 'x', x: 0, y: 0 },
      {
        id: 'x', workflow_id: 'default', slug: null, name: 'Parked', color: '#e3c133', x: 0, y: 0,
        width: 220, height: 160, role_flags: ['map_visible'], sort_order: 999, created_at: 0, updated_at: 0,
      },
    );
    const parked = box(page, created.id);
    await parked.waitFor();
    const placed = await parked.boundingBox();
    assert.ok(Math.abs(placed.x - (canvas.x + 60)) < 2 && Math.abs(placed.y - (canvas.y + 60)) < 2, 'the new box is where it was asked for');

    // rename in place
    app.clearCommands();
    await parked.locator('.state-node-header').dblclick({ position: { x: 130, y: 18 } });
    await parked.locator('.state-node-name').fill('  Parking lot ');
    await page.keyboard.press('Enter');
    await parked.getByRole('button', { name: '打开「Parking lot」列表' }).waitFor();
    assert.equal(app.commandsNamed('workflow_state_save')[0].args.workflowState.name, 'Parking lot');

    // recolour on the strip
    app.clearCommands();
    await parked.click({ button: 'right', position: { x: 100, y: 120 } });
    await page.getByRole('menuitem', { name: '编辑状态' }).click();
    await editor.locator('input[type="range"]').fill('0');
    await editor.getByRole('button', { name: '确认' }).click();
    await editor.waitFor({ state: 'detached' });
    assert.equal(app.commandsNamed('workflow_state_save')[0].args.workflowState.color, '#e0524d');

    // resize from the south-east corner, saved 300 ms after the last change
    app.clearCommands();
    const before = await parked.boundingBox();
    await parked.hover();
    const handle = await parked.locator('.state-node-handle.se').boundingBox();
    await drag(page, { x: handle.x + 8, y: handle.y + 8 }, { x: handle.x + 108, y: handle.y + 58 });
    await app.settle();
    const resized = app.commandsNamed('workflow_state_save').map((c) => c.args.workflowState);
    assert.equal(resized.length, 1);
    assert.ok(resized[0].width > 220 && resized[0].height > 160, JSON.stringify(resized[0]));
    const after = await parked.boundingBox();
    assert.ok(Math.abs(after.x - before.x) < 1 && Math.abs(after.y - before.y) < 1, 'the box stays in place on screen');

    // delete: blocked while it holds ideas, never offered for a protected state
    await box(page, STATE.inbox).click({ button: 'right', position: { x: 100, y: 110 } });
    assert.deepEqual(await page.getByRole('menuitem').allTextContents(), ['重命名', '编辑状态']);
    await page.keyboard.press('Escape');
    await page.getByRole('menu').waitFor({ state: 'detached' });

    const [held] = await app.seed('idea_list', { workflowStateId: STATE.inbox });
    await app.seed('idea_status', { id: held.id, workflowStateId: STATE.active, reason: '' });
    await app.seed('idea_status', { id: held.id, workflowStateId: STATE.paused, reason: '' });
    await app.reload();
    await freshMap(app);
    await box(page, STATE.paused).click({ button: 'right', position: { x: 100, y: 110 } });
    await page.getByRole('menuitem', { name: '删除状态' }).click();
    const blocked = page.getByRole('dialog', { name: '删除状态？' });
    assert.equal(await blocked.locator('.delete-state-text').textContent(), '该状态下仍有想法，无法删除。');
    assert.equal(await blocked.getByRole('button', { name: '删除' }).isDisabled(), true);
    await blocked.getByRole('button', { name: '取消' }).click();

    await box(page, created.id).click({ button: 'right', position: { x: 100, y: 110 } });
    await page.getByRole('menuitem', { name: '删除状态' }).click();
    const confirm = page.getByRole('dialog', { name: '删除状态？' });
    assert.match(await confirm.textContent(), /删除\s*Parking lot\s*\?/);
    await confirm.getByRole('button', { name: '删除' }).click();
    await box(page, created.id).waitFor({ state: 'detached' });
    assert.deepEqual(app.commandsNamed('workflow_state_delete').map((c) => c.args), [{ stateId: created.id }]);
  });
});

test('a card dropped on a one-way pipe moves along it; from the far end it only bounces', async () => {
  await withApp({}, async (app) => {
    const { page } = app;
    const id = await app.seed('idea_add', { title: 'Kettle', body: '' });
    await app.reload();
    await freshMap(app);
    const on = await pipePoint(page, STATE.inbox, STATE.active);
    await drag(page, await center(page.locator(`.map-card[data-idea-id="${id}"]`)), on);
    await page.locator(`[data-state-id="${STATE.active}"] .map-card[data-idea-id="${id}"]`).waitFor();
    assert.deepEqual(app.commandsNamed('idea_status').map((c) => c.args), [
      { id, workflowStateId: STATE.active, reason: '' },
    ]);

    app.clearCommands();
    await drag(page, await center(page.locator(`.map-card[data-idea-id="${id}"]`)), await pipePoint(page, STATE.inbox, STATE.active));
    await app.settle();
    assert.equal(app.commandsNamed('idea_status').length, 0);
    assert.equal(await page.locator('.idea-map-hint').count(), 0);
  });
});
