import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withApp } from './harness.js';
import { STATE, box, center, mapReady, worldTransform } from './mapHelpers.js';

test('dragging on the minimap moves the view the other way, scaled up to the world', async () => {
  await withApp({}, async (app) => {
    const { page } = app;
    await mapReady(page);
    const before = await worldTransform(page);
    const frame = await page.locator('.minimap-view').boundingBox();
    const from = { x: frame.x + frame.width / 2, y: frame.y + frame.height / 2 };
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(from.x + 5, from.y + 3, { steps: 4 });
    await page.mouse.up();
    const after = await worldTransform(page);
    assert.ok(after.panX < before.panX && after.panY < before.panY, JSON.stringify({ before, after }));
    const frameAfter = await page.locator('.minimap-view').boundingBox();
    assert.ok(Math.abs(frameAfter.x - frame.x - 5) < 1.5, 'the frame follows the pointer');
  });
});

test('a box of more than 30 ideas renders only its visible rows; Shift+wheel scrolls it instead of zooming', async () => {
  await withApp({}, async (app) => {
    const { page } = app;
    for (let i = 0; i < 40; i += 1) await app.seed('idea_add', { title: `Idea ${String(i).padStart(2, '0')}`, body: '' });
    await app.reload();
    await mapReady(page);
    const inbox = box(page, STATE.inbox);
    const rendered = await inbox.locator('.map-card').count();
    assert.ok(rendered > 0 && rendered < 20, `rendered ${rendered} of 40`);
    assert.equal(await inbox.locator('.state-node-badge').textContent(), '40');

    const view = await worldTransform(page);
    const at = await center(inbox.locator('.state-card-list'));
    await page.mouse.move(at.x, at.y);
    await page.keyboard.down('Shift');
    await page.mouse.wheel(0, 400);
    await page.keyboard.up('Shift');
    await inbox.locator('.state-card-list').evaluate((el) => el.scrollTop > 0 || new Promise((resolve) => el.addEventListener('scroll', resolve, { once: true })));
    await app.settle();
    assert.deepEqual(await worldTransform(page), view, 'no zoom');
    assert.ok((await inbox.locator('.state-card-list').evaluate((el) => el.scrollTop)) > 0);
    const titles = await inbox.locator('.map-card').allTextContents();
    assert.ok(!titles.some((t) => t.trim() === 'Idea 00'), 'the first rows left the DOM');
  });
});

test('a narrow window shows the placeholder instead of the map', async () => {
  await withApp({ contextOptions: { viewport: { width: 600, height: 700 } } }, async ({ page }) => {
    await page.getByText('想法地图需要更宽的窗口（至少 980px）。').waitFor();
    assert.equal(await page.locator('.map-canvas').count(), 0);
  });
});
