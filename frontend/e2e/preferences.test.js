import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withApp } from './harness.js';

const railLabels = (page) => page.locator('.rail-item').evaluateAll((els) => els.map((el) => el.getAttribute('aria-label')));

test('switching to English and to the dark theme shows at once and survives a reload', async () => {
  await withApp({ fixture: true }, async (app) => {
    const { page } = app;
    assert.equal(await page.getAttribute('html', 'data-theme'), 'light');
    const lightBackground = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);

    // What the settings view's switches call.
    await page.evaluate(async () => {
      await window.__lumeno.localeStore.setLocale('en');
      window.__lumeno.themeStore.setTheme('dark');
    });
    assert.deepEqual(await railLabels(page), ['Ideas', 'Todos', 'Calendar', 'Archive', 'Trash', 'Settings']);
    assert.equal(await page.getAttribute('html', 'lang'), 'en');
    assert.equal(await page.getAttribute('html', 'data-theme'), 'dark');

    await app.reload();
    assert.deepEqual(await railLabels(page), ['Ideas', 'Todos', 'Calendar', 'Archive', 'Trash', 'Settings']);
    assert.equal(await page.getAttribute('html', 'lang'), 'en');
    assert.equal(await page.getAttribute('html', 'data-theme'), 'dark');
    assert.equal(await page.locator('nav.module-rail').getAttribute('aria-label'), 'Workspace modules');
    assert.notEqual(await page.evaluate(() => getComputedStyle(document.body).backgroundColor), lightBackground);
  });
});
