import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, withApp, waitForAppShell } from './harness.js';

const ZH_MODULES = ['想法', '待办', '日历', '归档', '回收', '设置'];

test('boots in Chinese by default: splash first, then the shell with the six modules', async () => {
  const app = await startApp({ waitForShell: false });
  try {
    const { page } = app;
    const splash = page.locator('#v-boot');
    assert.equal(await splash.getAttribute('role'), 'status');
    assert.equal(await splash.getAttribute('aria-label'), 'Lumeno 正在启动 / Lumeno is starting');
    await waitForAppShell(page);
    assert.ok((await page.evaluate(() => performance.now())) >= 1000, 'the splash stays at least 1000 ms');
    assert.equal(await page.locator('#v-boot').count(), 0);

    assert.equal(await page.getAttribute('html', 'lang'), 'zh-CN');
    assert.equal(await page.getAttribute('html', 'data-theme'), 'light');
    assert.equal(await page.getAttribute('html', 'data-os'), 'linux');
    const rail = page.getByRole('navigation', { name: '工作区模块' });
    assert.deepEqual(await rail.locator('.rail-item').evaluateAll((els) => els.map((el) => el.textContent.trim().split(/\s+/).pop())), ZH_MODULES);
    assert.equal(await rail.locator('.rail-item.active').getAttribute('data-module'), 'ideas');
    assert.equal(await page.getByRole('contentinfo').textContent(), 'v1.1.0');
    assert.deepEqual(app.pageErrors, []);
  } finally {
    await app.close();
  }
});

test('unknown stored preferences fall back to the light theme and Chinese', async () => {
  await withApp({ storage: { v4_theme: 'blue', v4_locale: 'fr' } }, async ({ page }) => {
    assert.equal(await page.getAttribute('html', 'data-theme'), 'light');
    assert.equal(await page.getAttribute('html', 'lang'), 'zh-CN');
    assert.equal(await page.locator('.rail-item[data-module="todos"]').getAttribute('aria-label'), '待办');
  });
});

test('the rail switches modules and its collapsed state survives a reload', async () => {
  await withApp({}, async (app) => {
    const { page } = app;
    await page.locator('.rail-item[data-module="settings"]').click();
    assert.equal(await page.getAttribute('main', 'data-active-module'), 'settings');
    await page.getByRole('button', { name: '切换模块栏' }).click();
    assert.equal(await page.evaluate(() => localStorage.getItem('v4_rail_collapsed')), '1');
    await app.reload();
    assert.equal(await page.locator('.module-rail.collapsed').count(), 1);
  });
});

test('the quick-capture event switches to the ideas module, once per press', async () => {
  await withApp({}, async (app) => {
    const { page } = app;
    await page.locator('.rail-item[data-module="settings"]').click();
    assert.equal(await app.emit('lumeno:quick-capture'), 1, 'the shell listens for quick capture');
    await page.waitForSelector('main[data-active-module="ideas"]');
    assert.equal(await page.locator('.rail-item.active').getAttribute('data-module'), 'ideas');
    assert.equal(await page.locator('.module-pane').count(), 1, 'the settings view is gone');
  });
});

test('a close request with no pending saves lets the window close', async () => {
  await withApp({}, async (app) => {
    assert.equal(await app.requestClose(), 'destroyed');
    assert.deepEqual(app.windowEvents, ['close-requested', 'destroyed']);
  });
});
