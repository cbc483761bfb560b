import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withApp } from './harness.js';
import { STATE, addIdea, box, mapReady, worldTransform } from './mapHelpers.js';

test('the default workflow draws six boxes, five pipes as seeded, and the minimap', async () => {
  await withApp({}, async (app) => {
    const { page } = app;
    await mapReady(page);
    const ids = await page.locator('.state-node').evaluateAll((els) => els.map((el) => el.dataset.stateId));
    assert.deepEqual(ids, Object.values(STATE));
    const pipes = await page.locator('[data-pipe]').evaluateAll((els) =>
      els.map((el) => `${el.dataset.from}>${el.dataset.to}:${el.dataset.bidi}`).sort(),
    );
    assert.deepEqual(pipes, [
      'wfstate_active>wfstate_paused:true',
      'wfstate_active>wfstate_review:true',
      'wfstate_inbox>wfstate_active:false',
      'wfstate_review>wfstate_voted:true',
      'wfstate_voted>wfstate_archived:false',
    ]);
    assert.equal(await page.getByRole('img', { name: '地图小窗' }).count(), 1);
    assert.equal(await page.locator('.minimap-state').count(), 6);
    assert.equal(await box(page, STATE.archived).locator('.state-node-drop').textContent(), '把想法拖到这里');
    assert.deepEqual(app.pageErrors, []);
  });
});

function assertViewClose(a, b) {
  for (const k of ['scale', 'panX', 'panY']) assert.ok(Math.abs(a[k] - b[k]) < 0.01, `${k}: ${a[k]} vs ${b[k]}`);
}

test('the wheel zooms about the pointer within the bounds, and the view survives a reload', async () => {
  await withApp({}, async (app) => {
    const { page } = app;
    await mapReady(page);
    const canvas = await page.locator('.map-canvas').boundingBox();
    const at = { x: canvas.x + 300, y: canvas.y + 200 };
    const before = await worldTransform(page);
    await page.mouse.move(at.x, at.y);
    await page.mouse.wheel(0, -100);
    const after = await worldTransform(page);
    assert.equal(Number((after.scale - before.scale).toFixed(3)), 0.05);
    const worldPoint = (v) => [(at.x - canvas.x - v.panX) / v.scale, (at.y - canvas.y - v.panY) / v.scale];
    const [bx, by] = worldPoint(before);
    const [ax, ay] = worldPoint(after);
    assert.ok(Math.abs(ax - bx) < 0.5 && Math.abs(ay - by) < 0.5, 'the point under the pointer stays put');

    for (let i = 0; i < 30; i += 1) await page.mouse.wheel(0, -100);
    assert.equal((await worldTransform(page)).scale, 1.6);
    for (let i = 0; i < 40; i += 1) await page.mouse.wheel(0, 100);
    const smallest = await worldTransform(page);
    const world = await page.locator('.map-world').boundingBox();
    assert.ok(smallest.scale >= 0.4 - 1e-9);
    assert.ok(world.width >= canvas.width - 1 || world.height >= canvas.height - 1, 'the world still covers the view');
    await page.mouse.wheel(0, 100);
    assert.deepEqual(await worldTransform(page), smallest, 'a wheel step at the bound changes nothing');

    await page.mouse.wheel(0, -100);
    await page.mouse.wheel(0, -100);
    await app.settle(); // the view is stored 150 ms after the last change
    const kept = await worldTransform(page);
    const stored = JSON.parse(await page.evaluate(() => sessionStorage.getItem('lumeno_map_viewport')));
    assert.equal(stored.version, 3);
    assertViewClose(stored, kept);
    await app.reload();
    await mapReady(page);
    assertViewClose(await worldTransform(page), kept);
  });
});

test('a stored view of another version is ignored and the centroid is centred at 0.85', async () => {
  await withApp({}, async (app) => {
    const { page } = app;
    await mapReady(page);
    await page.evaluate(() =>
      sessionStorage.setItem('lumeno_map_viewport', JSON.stringify({ version: 2, scale: 1.5, panX: -10, panY: -10 })),
    );
    await app.reload();
    await mapReady(page);
    const view = await worldTransform(page);
    assert.equal(view.scale, 0.85);
    const canvas = await page.locator('.map-canvas').boundingBox();
    const world = await page.locator('.map-world').boundingBox();
    assert.ok(Math.abs(world.x + world.width / 2 - (canvas.x + canvas.width / 2)) < 1);
    assert.ok(Math.abs(world.y + world.height / 2 - (canvas.y + canvas.height / 2)) < 1);
  });
});

test('a box title opens the status list; its search filters and says when nothing matches', async () => {
  await withApp({}, async (app) => {
    const { page } = app;
    await addIdea(app, 'Tea ceremony', 'green leaves');
    await addIdea(app, 'Coffee plan', 'beans');
    await app.reload();
    await mapReady(page);
    await box(page, STATE.inbox).locator('.state-node-title').click();
    await page.waitForSelector('.status-grid');
    assert.equal(await page.locator('.status-grid-name').textContent(), 'Inbox');
    assert.equal(await page.locator('.status-grid-count').textContent().then((s) => s.trim()), '2 个想法');
    assert.deepEqual(await page.locator('.status-tile-title').allTextContents(), ['Coffee plan', 'Tea ceremony']);
    const search = page.getByPlaceholder('搜索想法…');
    await search.fill('  TEA ');
    assert.deepEqual(await page.locator('.status-tile-title').allTextContents(), ['Tea ceremony']);
    assert.equal(await page.locator('.status-grid-count').textContent().then((s) => s.trim()), '1 个想法');
    await search.fill('  nothing here ');
    assert.equal(await page.locator('.status-grid-empty-title').textContent(), '没有匹配“nothing here”的想法');

    await page.getByRole('navigation', { name: '想法导航' }).getByRole('button', { name: '想法' }).click();
    await mapReady(page);
    await box(page, STATE.paused).locator('.state-node-title').click();
    assert.equal(await page.locator('.status-grid-empty-title').textContent(), '该状态下暂无想法');
  });
});

test('a stored colour that is no plain hex colour falls back; a markup-like state name stays text', async () => {
  await withApp({}, async (app) => {
    const { page } = app;
    const workflow = await app.seed('workflow_get');
    const paused = workflow.states.find((s) => s.id === STATE.paused);
    await app.seed('workflow_state_save', {
      workflowState: { ...paused, name: '<img src=x onerror="window.__pwned=1">', color: 'red;background:url(https://x.test/a)' },
    });
    const review = workflow.states.find((s) => s.id === STATE.review);
    await app.seed('workflow_state_save', { workflowState: { ...review, color: '#2BB0C4' } });
    await app.reload();
    await mapReady(page);
    const color = (id) => box(page, id).evaluate((el) => el.style.getPropertyValue('--node-color'));
    assert.equal(await color(STATE.paused), '#6c7689');
    assert.equal(await color(STATE.review), '#2BB0C4');
    assert.equal(await box(page, STATE.paused).locator('.state-node-label').textContent(), '<img src=x onerror="window.__pwned=1">');
    assert.equal(await box(page, STATE.paused).locator('img').count(), 0);
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
  });
});
