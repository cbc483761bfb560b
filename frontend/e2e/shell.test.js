import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withApp } from './harness.js';

const ZH_MODULES = ['想法', '待办', '日历', '归档', '回收', '设置'];

// Notes what the document shows before the page script has replaced anything, and when the
// shell appears.
function watchBoot() {
  document.addEventListener('DOMContentLoaded', () => {
    const splash = document.getElementById('v-boot');
    window.__boot = {
      splashRole: splash?.getAttribute('role'),
      splashLabel: splash?.getAttribute('aria-label'),
      splashBackground: splash && getComputedStyle(splash).backgroundColor,
    };
    new MutationObserver((_, observer) => {
      if (!document.querySelector('.app-shell')) return;
      window.__boot.shellAt = performance.now();
      observer.disconnect();
    }).observe(document.getElementById('app'), { childList: true });
  });
}

test('boots in Chinese by default: splash first, then the shell with the six modules', async () => {
  await withApp({ beforeLoad: (context) => context.addInitScript(watchBoot) }, async (app) => {
    const { page } = app;
    const boot = await page.evaluate(() => window.__boot);
    assert.equal(boot.splashRole, 'status');
    assert.equal(boot.splashLabel, 'Lumeno 正在启动 / Lumeno is starting');
    assert.equal(boot.splashBackground, 'rgb(245, 241, 234)');
    assert.ok(boot.shellAt >= 1000, `the splash stays at least 1000 ms (shell at ${boot.shellAt} ms)`);
    assert.equal(await page.locator('#v-boot').count(), 0);

    assert.equal(await page.getAttribute('html', 'lang'), 'zh-CN');
    assert.equal(await page.getAttribute('html', 'data-theme'), 'light');
    assert.equal(await page.getAttribute('html', 'data-os'), 'linux');
    const rail = page.getByRole('navigation', { name: '工作区模块' });
    assert.deepEqual(await rail.locator('.rail-item').evaluateAll((els) => els.map((el) => el.getAttribute('aria-label'))), ZH_MODULES);
    assert.equal(await rail.locator('.rail-item.active').getAttribute('data-module'), 'ideas');
    assert.equal(await page.getByRole('contentinfo').textContent(), 'v1.1.0');
    assert.deepEqual(app.pageErrors, []);
  });
});

test('the stored dark theme is on the root before the page script runs, so the splash is dark', async () => {
  await withApp({ storage: { v4_theme: 'dark' }, beforeLoad: (context) => context.addInitScript(watchBoot) }, async ({ page }) => {
    assert.equal((await page.evaluate(() => window.__boot)).splashBackground, 'rgb(13, 13, 19)');
  });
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
