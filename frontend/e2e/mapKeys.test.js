import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withApp } from './harness.js';
import { STATE, box, card, center, mapReady, moveSeeded, worldTransform } from './mapHelpers.js';

test('Escape clears the selection, then the selected pipe; Delete breaks a selected pipe', async () => {
  await withApp({}, async (app) => {
    const { page } = app;
    const id = await app.seed('idea_add', { title: 'Kettle', body: '' });
    await app.reload();
    await mapReady(page);
    app.clearCommands();

    await card(page, id).click({ modifiers: ['Control'] });
    await page.getByRole('toolbar', { name: '批量操作' }).waitFor();
    await page.getByRole('button', { name: '统计面板' }).click();
    await page.getByRole('complementary', { name: '统计面板' }).getByRole('button', { name: 'Inbox → Active' }).click();
    const hit = page.locator(`[data-pipe][data-from="${STATE.inbox}"]`);
    assert.equal(await hit.getAttribute('aria-pressed'), 'true');

    await page.keyboard.press('Escape');
    await page.getByRole('toolbar', { name: '批量操作' }).waitFor({ state: 'detached' });
    assert.equal(await hit.getAttribute('aria-pressed'), 'true', 'the pipe stays selected while a selection was cleared');
    await page.keyboard.press('Escape');
    assert.equal(await hit.getAttribute('aria-pressed'), 'false');

    await page.getByRole('complementary', { name: '统计面板' }).getByRole('button', { name: 'Inbox → Active' }).click();
    await page.keyboard.press('Delete');
    await hit.waitFor({ state: 'detached' });
    assert.equal(app.commandsNamed('workflow_transition_delete').length, 1);
  });
});

// Waits until the view, as worldTransform reads it, has panned left of `panX`.
function pannedLeftOf(page, panX) {
  return page.waitForFunction((limit) => {
    const m = /translate\(([-\d.]+)px,/.exec(document.querySelector('.map-world').style.transform);
    return m !== null && Number(m[1]) < limit;
  }, panX);
}

// Waits until the view has stopped moving: no key held, no coasting, the page settled.
async function viewAtRest(app) {
  await app.page.locator('.map-canvas:not(.is-pressed)').waitFor();
  await app.settle();
}

test('held W A S D keys pan the view; keys typed into a field do not', async () => {
  await withApp({}, async (app) => {
    const { page } = app;
    await mapReady(page);
    await page.locator('.map-canvas').click({ position: { x: 20, y: 20 } });
    const before = await worldTransform(page);
    await page.keyboard.down('d');
    await pannedLeftOf(page, before.panX - 20);
    await page.keyboard.up('d');
    await viewAtRest(app);
    const after = await worldTransform(page);
    assert.ok(after.panX < before.panX - 20, `panned left: ${before.panX} -> ${after.panX}`);
    assert.equal(after.panY, before.panY);

    await page.getByRole('combobox').or(page.locator('input[type="search"], .top-bar input')).first().focus();
    await page.keyboard.down('w');
    await app.settle(); // a pan would have taken a step each frame
    await page.keyboard.up('w');
    await viewAtRest(app);
    assert.deepEqual(await worldTransform(page), after);
  });
});

test('quick capture opens a new idea in the entry state; a card opens its idea and the crumb returns to its box', async () => {
  await withApp({}, async (app) => {
    const { page } = app;
    const id = await app.seed('idea_add', { title: 'Kettle', body: '' });
    await moveSeeded(app, id, STATE.active);
    await moveSeeded(app, id, STATE.review);
    await moveSeeded(app, id, STATE.voted);
    await app.reload();
    await mapReady(page);

    await app.listening('lumeno:quick-capture');
    await app.emit('lumeno:quick-capture');
    const crumbs = page.getByRole('navigation', { name: '想法导航' });
    await page.locator('.idea-map-workspace[data-view="edit"]').waitFor();
    assert.match(await crumbs.textContent(), /想法\s*›\s*Inbox\s*›\s*新想法/);
    await crumbs.getByRole('button', { name: '想法' }).click();
    await mapReady(page);

    await card(page, id).dblclick();
    await page.locator('.idea-map-workspace[data-view="edit"]').waitFor();
    await app.settle(); // the editor is there before the idea it opens has been read
    assert.match(await crumbs.textContent(), /Voted\s*›\s*Kettle/);
    await crumbs.getByRole('button', { name: '想法' }).click();
    await mapReady(page);
    const canvas = await center(page.locator('.map-canvas'));
    const voted = await center(box(page, STATE.voted));
    assert.ok(Math.abs(voted.x - canvas.x) < 2 && Math.abs(voted.y - canvas.y) < 2, JSON.stringify({ voted, canvas }));
  });
});

test('resting on a card shows its title and body; the menu renames it through idea_edit', async () => {
  await withApp({}, async (app) => {
    const { page } = app;
    const id = await app.seed('idea_add', { title: 'Kettle', body: 'Boil   water\n\nslowly' });
    await app.reload();
    await mapReady(page);
    app.clearCommands();

    await card(page, id).hover();
    const preview = page.getByRole('tooltip');
    await preview.waitFor();
    assert.equal(await preview.locator('.idea-hover-title').textContent(), 'Kettle');
    assert.equal(await preview.locator('.idea-hover-body').textContent(), 'Boil water slowly');
    await page.mouse.move(5, 5);
    await preview.waitFor({ state: 'detached' });

    await card(page, id).click({ button: 'right' });
    await page.getByRole('menuitem', { name: '重命名' }).click();
    const dialog = page.getByRole('dialog', { name: '重命名' });
    const field = dialog.getByLabel('标题');
    assert.equal(await field.evaluate((el) => el.value.slice(el.selectionStart, el.selectionEnd)), 'Kettle');
    await field.fill('   ');
    assert.equal(await dialog.getByRole('button', { name: '确认' }).isDisabled(), true);
    await field.fill(' Copper kettle ');
    await page.keyboard.press('Enter');
    await page.locator(`.map-card[data-idea-id="${id}"]`, { hasText: 'Copper kettle' }).waitFor();
    assert.deepEqual(app.commandsNamed('idea_edit').map((c) => c.args), [
      { id, title: 'Copper kettle', body: 'Boil   water\n\nslowly' },
    ]);
  });
});
