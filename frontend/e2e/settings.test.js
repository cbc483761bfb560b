import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { withApp } from './harness.js';

const DAY = 86400000;
// Nothing listens on port 1 of the loopback address: the connection is refused at once.
const REFUSED_ORIGIN = 'https://127.0.0.1:1';

async function openSettings(page) {
  await page.locator('.rail-item[data-module="settings"]').click();
  await page.locator('.settings-view').waitFor();
}

test('language and theme persist across a reload', async () => {
  await withApp({}, async (app) => {
    const { page } = app;
    await openSettings(page);
    await page.getByRole('button', { name: 'English', exact: true }).or(page.getByRole('button', { name: '英语' })).click();
    await page.getByRole('heading', { name: 'Settings', exact: true }).waitFor();
    await page.getByRole('button', { name: 'Dark', exact: true }).click();
    assert.equal(await page.getAttribute('html', 'data-theme'), 'dark');
    assert.equal(await page.getByRole('button', { name: 'Dark', exact: true }).getAttribute('aria-pressed'), 'true');

    await app.reload();
    assert.equal(await page.getAttribute('html', 'data-theme'), 'dark');
    assert.equal(await page.getAttribute('html', 'lang'), 'en');
    await openSettings(page);
    await page.getByRole('heading', { name: 'Settings', exact: true }).waitFor();
    assert.equal(await page.getByRole('button', { name: 'English', exact: true }).getAttribute('aria-pressed'), 'true');
  });
});

test('backup export answers with the exported path', async () => {
  await withApp({}, async (app) => {
    const { page } = app;
    await openSettings(page);
    await page.getByRole('button', { name: '导出备份' }).click();
    const message = page.locator('.settings-message');
    await message.waitFor();
    const text = await message.textContent();
    assert.ok(text.startsWith('备份已导出至： '), text);
    const exported = text.slice('备份已导出至： '.length);
    assert.ok(existsSync(exported), `${exported} exists`);
    const [line, statusBar] = [await message.boundingBox(), await page.locator('.status-bar').boundingBox()];
    assert.ok(line.y + line.height <= statusBar.y, 'the result line is scrolled into view above the status bar');
    assert.deepEqual(app.commandsNamed('backup_export').map((c) => c.args), [{ output: null }]);
  });
});

test('an update check against a refused address shows the Chinese failure text', async () => {
  await withApp({ storage: { lumeno_update_origin: REFUSED_ORIGIN } }, async (app) => {
    const { page } = app;
    await openSettings(page);
    await page.getByRole('button', { name: '检查更新' }).click();
    const error = page.locator('.settings-error');
    await error.waitFor({ timeout: 20000 });
    assert.equal(await error.textContent(), '无法连接到服务器，请检查网络后重试');
    assert.deepEqual(app.commandsNamed('update_check').map((c) => c.args), [{ manifestUrl: `${REFUSED_ORIGIN}/latest.json` }]);
    assert.equal(await page.getByRole('button', { name: '检查更新' }).isEnabled(), true);
  });
});

test('the waitlist card waits three days, refuses an address without "@" unsent and remembers a dismissal', async () => {
  await withApp({}, async (app) => {
    const { page } = app;
    await openSettings(page);
    assert.equal(await page.locator('.waitlist-card').count(), 0, 'hidden on the first day');
    const firstSeen = Number(await page.evaluate(() => localStorage.getItem('lumeno-agent-waitlist-first-seen')));
    assert.ok(Date.now() - firstSeen < 60000);
  });

  const fourDaysAgo = String(Date.now() - 4 * DAY);
  await withApp(
    { storage: { 'lumeno-agent-waitlist-first-seen': fourDaysAgo, lumeno_update_origin: REFUSED_ORIGIN } },
    async (app) => {
      const { page } = app;
      await openSettings(page);
      const card = page.locator('.waitlist-card');
      await card.waitFor();
      const email = card.getByPlaceholder('你的邮箱');
      await email.fill('me.example.org');
      await card.getByRole('button', { name: '登记抢先体验' }).click();
      assert.equal(await card.locator('.v-error').textContent(), '请输入有效的邮箱地址');
      assert.equal(app.commandsNamed('waitlist_record_interest').length, 0, 'nothing sent');

      await email.fill('  me@example.org ');
      await card.getByRole('button', { name: '登记抢先体验' }).click();
      await card.locator('.v-error', { hasText: '无法连接' }).waitFor({ timeout: 15000 });
      assert.equal(await card.locator('.v-error').textContent(), '无法连接到服务器，请稍后重试');
      assert.deepEqual(app.commandsNamed('waitlist_record_interest').map((c) => c.args), [
        { email: 'me@example.org', endpoint: `${REFUSED_ORIGIN}/api/waitlist` },
      ]);

      await card.getByRole('button', { name: '暂时不了' }).click();
      assert.equal(await page.locator('.waitlist-card').count(), 0);
      assert.equal(await page.evaluate(() => localStorage.getItem('lumeno-agent-waitlist-state')), 'dismissed');
      await page.locator('.rail-item[data-module="todos"]').click();
      await openSettings(page);
      await app.reload();
      await openSettings(page);
      assert.equal(await page.locator('.waitlist-card').count(), 0, 'still hidden later');
    },
  );
});

test('the help search finds an article in each language', async () => {
  for (const [locale, query, title, heading] of [
    ['zh', '备份 导出', '备份与更新', '备份与更新'],
    ['en', 'BACKUP export', 'Backup & updates', 'Backup & updates'],
  ]) {
    await withApp({ storage: { v4_locale: locale } }, async ({ page }) => {
      await openSettings(page);
      await page.locator('.settings-view .v-button').first().click();
      const help = page.getByRole('dialog');
      await help.waitFor();
      await help.locator('.help-search').fill(query);
      const results = help.locator('.help-nav .help-link');
      // The articles come with the help centre's first showing: wait for the search to find.
      await results.first().waitFor();
      assert.equal(await results.count(), 1);
      await results.first().click();
      assert.equal(await help.locator('.md-preview h1').textContent(), heading);
      assert.match(await results.first().textContent(), new RegExp(title));

      await help.locator('.help-search').fill('zzzz');
      assert.equal(await help.locator('.help-no-results').count(), 1);
      await help.locator('.help-search').press('Escape');
      assert.equal(await page.getByRole('dialog').count(), 0);
    });
  }
});

test('an available update shows the notes of the interface language and hands its download page on', async () => {
  // No update server can run here (the check needs a trusted https server): the manifest answer is
  // put in place of the check, the hand-off goes to the real host.
  const result = {
    current_version: '1.1.0',
    latest_version: '1.2.0',
    update_available: true,
    platform: 'windows',
    download: { url: 'ftp://downloads.invalid/lumeno.exe' },
    manifest: { version: '1.2.0', notes: ['修复同步 / Fixed sync', '仅中文 / ', '  Plain  '] },
  };
  await withApp({ fixture: true, storage: { v4_locale: 'en' } }, async (app) => {
    const { page } = app;
    await page.evaluate((answer) => {
      window.__lumeno.api.update.check = async () => answer;
    }, result);
    await openSettings(page);
    await page.getByRole('button', { name: 'Check for Updates' }).click();
    await page.getByText('New version available').waitFor();
    assert.deepEqual(await page.locator('.release-notes li').allTextContents(), ['Fixed sync', '仅中文', 'Plain']);
    assert.equal(await page.getByRole('textbox', { name: 'Download page' }).inputValue(), result.download.url);

    await page.getByRole('button', { name: 'Open download page' }).click();
    await page.locator('.settings-error').waitFor();
    assert.equal(await page.locator('.settings-error').textContent(), 'download URL must use http or https');
    assert.deepEqual(app.commandsNamed('update_open_download').map((c) => c.args), [{ url: result.download.url }]);

    await page.evaluate(() => window.__lumeno.localeStore.setLocale('zh'));
    assert.deepEqual(await page.locator('.release-notes li').allTextContents(), ['修复同步', '仅中文', 'Plain']);
  });
});
