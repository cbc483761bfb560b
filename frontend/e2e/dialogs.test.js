// Every dialog of the page takes the keyboard focus when it opens, so Escape closes it at once,
// and gives the focus back to where it was when it closes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withApp } from './harness.js';
import { STATE, box, card, mapReady } from './mapHelpers.js';

// What holds the focus: a short description of document.activeElement.
const focused = (page) =>
  page.evaluate(() => {
    const el = document.activeElement;
    if (!el || el === document.body) return 'body';
    const name = el.getAttribute('aria-label') || el.labels?.[0]?.textContent.trim() || el.textContent.trim();
    return `${el.tagName.toLowerCase()} ${name}`;
  });

const selectedText = (page) =>
  page.evaluate(() => {
    const el = document.activeElement;
    return el && 'selectionStart' in el ? el.value.slice(el.selectionStart, el.selectionEnd) : null;
  });

async function openIdeaBySearch(page, title) {
  const field = page.getByRole('combobox', { name: '搜索全部…' });
  await field.fill(title);
  await field.press('Enter');
  await page.locator('.global-search-row[data-kind="ideas"]', { hasText: title }).click();
  await page.waitForFunction((expected) => document.querySelector('.idea-editor .md-title')?.value === expected, title);
}

async function stateMenu(page, stateId, item) {
  await box(page, stateId).click({ button: 'right', position: { x: 100, y: 110 } });
  await page.getByRole('menuitem', { name: item }).click();
}

// Each dialog: how a person opens it, what should hold the focus then (and which text is
// selected in it), and where the focus goes back to. A dialog opened from a menu gives the focus
// back to what held it before the menu opened: the card that was right-clicked, or the body after
// a right-click on a box, which takes no focus.
const DIALOGS = [
  {
    label: 'the delete-state dialog',
    name: '删除状态？',
    open: async ({ page }) => {
      await mapReady(page);
      await stateMenu(page, STATE.paused, '删除状态');
    },
    focus: 'button 取消',
    back: 'body',
    sentNothing: 'workflow_state_delete',
  },
  {
    label: 'the state editor',
    name: '编辑状态',
    open: async ({ page }) => {
      await mapReady(page);
      await stateMenu(page, STATE.paused, '编辑状态');
    },
    focus: 'input 名称',
    selected: 'Paused',
    back: 'body',
    sentNothing: 'workflow_state_save',
  },
  {
    label: 'the rename dialog',
    name: '重命名',
    seed: (host) => host.send('idea_add', { title: 'Kettle', body: '' }),
    open: async ({ page }) => {
      await mapReady(page);
      await card(page, await page.locator('.map-card').first().getAttribute('data-idea-id')).click({ button: 'right' });
      await page.getByRole('menuitem', { name: '重命名' }).click();
    },
    focus: 'input 标题',
    selected: 'Kettle',
    back: 'button Kettle',
    sentNothing: 'idea_edit',
  },
  {
    label: "the editor's delete dialog",
    name: '状态变更',
    seed: (host) => host.send('idea_add', { title: 'Toolbox', body: 'b' }),
    open: async ({ page }) => {
      await openIdeaBySearch(page, 'Toolbox');
      await page.locator('.idea-tools').getByRole('button', { name: '删除' }).click();
    },
    focus: 'input 删除原因（可选）',
    back: 'button 删除',
    sentNothing: 'idea_delete',
  },
  {
    label: 'the help centre',
    name: '帮助中心',
    open: async ({ page }) => {
      await page.locator('.rail-item[data-module="settings"]').click();
      await page.getByRole('button', { name: '查看帮助' }).click();
    },
    focus: 'input 搜索说明…',
    back: 'button 查看帮助',
  },
  {
    label: 'the welcome dialog',
    name: '欢迎来到Lumeno',
    firstStart: true,
    open: async () => {},
    focus: 'button 打开欢迎卡片',
    back: 'body',
  },
];

test('a dialog takes the focus when it opens, Escape closes it, and the focus goes back', async (t) => {
  for (const dialogCase of DIALOGS) {
    const { label, name, seed, firstStart, open, focus, selected, back, sentNothing } = dialogCase;
    await t.test(label, () => withApp({ seed, firstStart }, async (app) => {
      const { page } = app;
      await open(app);
      const dialog = page.getByRole('dialog', { name });
      await dialog.waitFor();
      await page.waitForFunction(() => document.activeElement?.closest('[role="dialog"]'));
      assert.equal(await focused(page), focus, `${label}: the focus when it opens`);
      if (selected) assert.equal(await selectedText(page), selected, `${label}: its text is selected`);

      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached' });
      assert.equal(await focused(page), back, `${label}: the focus after it closed`);
      if (sentNothing) assert.equal(app.commandsNamed(sentNothing).length, 0, `${label}: Escape changes nothing`);
    }));
  }
});
