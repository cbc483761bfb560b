// Every right-click menu of the page: Escape closes it and the focus goes back to what held it
// before the menu opened; a menu opened over an idea has no tooltip over it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withApp } from './harness.js';
import { STATE, box, mapReady, worldTransform } from './mapHelpers.js';

// What holds the focus: a short description of document.activeElement.
const focused = (page) =>
  page.evaluate(() => {
    const el = document.activeElement;
    if (!el || el === document.body) return 'body';
    return `${el.tagName.toLowerCase()} ${el.getAttribute('aria-label') || el.textContent.trim()}`;
  });

// Notes what holds the focus at the moment a menu is asked for, by a right-click or a key,
// before the page answers.
const watchFocusBeforeMenu = (page) =>
  page.evaluate(() => {
    const note = () => (window.__focusBeforeMenu = document.activeElement);
    window.addEventListener('contextmenu', note, true);
    window.addEventListener('keydown', (event) => ['ContextMenu', 'F10'].includes(event.key) && note(), true);
  });

async function openModule(page, module) {
  await page.locator(`.rail-item[data-module="${module}"]`).click();
  await page.waitForSelector(`main[data-active-module="${module}"]`);
}

async function seedArchived(host) {
  const id = await host.send('idea_add', { title: 'Lantern', body: 'kept for later' });
  for (const state of [STATE.active, STATE.review, STATE.voted, STATE.archived]) {
    await host.send('idea_status', { id, workflowStateId: state, reason: '' });
  }
}

const seedIdea = (host) => host.send('idea_add', { title: 'Kettle', body: 'Boil water slowly' });
const seedTodo = (host) => host.send('todo_add', { title: 'Buy tea', status: 'open' });

async function reachArchive(page) {
  await openModule(page, 'archive');
  await page.waitForSelector('.archive-row');
}

async function reachTodos(page) {
  await openModule(page, 'todos');
  await page.locator('.todo-row').waitFor();
}

async function openInboxList(page) {
  await mapReady(page);
  await box(page, STATE.inbox).locator('.state-node-title').click();
  await page.waitForSelector('.status-tile');
}

// Each menu: how it is reached, how a person opens it (after `focusFirst` took the focus, when
// given), its first entry, and what holds the focus once Escape has closed it. A right-click on
// what takes no focus (a box, the canvas, a todo's title) has already left the focus nowhere when
// the menu opens; there the focus must simply be where the menu found it.
const MENUS = [
  {
    label: 'the map card menu',
    seed: seedIdea,
    reach: mapReady,
    open: (page) => page.locator('.map-card').first().click({ button: 'right' }),
    first: '重命名',
    back: '.map-card',
  },
  {
    label: 'the map card menu, opened from the keyboard',
    seed: seedIdea,
    reach: mapReady,
    focusFirst: (page) => page.locator('.map-card').first().focus(),
    open: (page) => page.keyboard.press('ContextMenu'),
    first: '重命名',
    back: '.map-card',
  },
  {
    label: 'the status list tile menu',
    seed: seedIdea,
    reach: openInboxList,
    open: (page) => page.locator('.status-tile').first().click({ button: 'right' }),
    first: '重命名',
    back: '.status-tile',
  },
  {
    label: 'the archive row menu',
    seed: seedArchived,
    reach: reachArchive,
    open: (page) => page.locator('.archive-row').first().click({ button: 'right' }),
    first: '重命名',
    back: '.archive-row',
  },
  {
    label: 'the state box menu',
    seed: seedIdea,
    reach: mapReady,
    open: (page) => box(page, STATE.paused).click({ button: 'right', position: { x: 100, y: 110 } }),
    first: '重命名',
  },
  {
    label: 'the empty canvas menu',
    reach: mapReady,
    open: async (page) => {
      const canvas = await page.locator('.map-canvas').boundingBox();
      await page.mouse.click(canvas.x + 8, canvas.y + canvas.height - 8, { button: 'right' });
    },
    first: '在此新建状态',
  },
  {
    label: 'the todo menu',
    seed: seedTodo,
    reach: reachTodos,
    open: (page) => page.locator('.todo-row .todo-title').click({ button: 'right' }),
    first: '重命名',
  },
  {
    label: 'the todo menu, opened from the keyboard',
    seed: seedTodo,
    reach: reachTodos,
    focusFirst: (page) => page.getByRole('checkbox', { name: 'Buy tea' }).focus(),
    open: (page) => page.keyboard.press('ContextMenu'),
    first: '重命名',
    back: '.todo-check',
  },
];

test('Escape closes every right-click menu and gives the focus back to where it was', async (t) => {
  for (const { label, seed, reach, focusFirst, open, first, back } of MENUS) {
    await t.test(label, () =>
      withApp({ seed }, async (app) => {
        const { page } = app;
        await reach(page);
        await focusFirst?.(page);
        await watchFocusBeforeMenu(page);
        await open(page);
        const menu = page.getByRole('menu');
        await menu.waitFor();
        await page.waitForFunction(() => document.activeElement?.closest('[role="menu"]'));
        assert.equal(await focused(page), `button ${first}`, `${label}: its first entry takes the focus`);

        await page.keyboard.press('Escape');
        await menu.waitFor({ state: 'detached' });
        const before = await page.evaluate(() => {
          const el = window.__focusBeforeMenu;
          return { same: document.activeElement === el, body: !el || el === document.body };
        });
        assert.ok(before.same, `${label}: the focus went to ${await focused(page)}, not back to where it was`);
        if (back) {
          const matches = await page.evaluate((selector) => document.activeElement?.matches(selector), back);
          assert.ok(matches, `${label}: the focus went to ${await focused(page)}, not to ${back}`);
        }
      }),
    );
  }
});

// The places where an idea has a preview when the pointer rests on it, and a menu on right-click.
const IDEA_PLACES = [
  { label: 'a map card', seed: seedIdea, reach: mapReady, target: (page) => page.locator('.map-card').first() },
  { label: 'a status list tile', seed: seedIdea, reach: openInboxList, target: (page) => page.locator('.status-tile').first() },
  {
    label: 'an archive row',
    seed: seedArchived,
    reach: reachArchive,
    target: (page) => page.locator('.archive-row').first(),
  },
];

// Whatever could show a tooltip at a point: the page's own tooltips, and the elements under the
// point (with their ancestors) that carry a native one, which the page could not take away.
const tooltipsAt = (page, x, y) =>
  page.evaluate(
    ({ x, y }) => {
      const shown = [...document.querySelectorAll('[role="tooltip"]')].map((el) => `tooltip "${el.textContent.trim()}"`);
      const native = new Set();
      for (const el of document.elementsFromPoint(x, y)) {
        for (let node = el; node; node = node.parentElement) {
          if (node.hasAttribute('title')) native.add(`${node.tagName.toLowerCase()}.${node.className} title "${node.title}"`);
        }
      }
      return [...shown, ...native];
    },
    { x, y },
  );

test('a right-click on an idea leaves no tooltip over its menu', async (t) => {
  for (const { label, seed, reach, target } of IDEA_PLACES) {
    await t.test(label, () =>
      withApp({ seed }, async (app) => {
        const { page } = app;
        await reach(page);
        const at = await target(page).boundingBox();
        const point = { x: at.x + Math.min(40, at.width / 2), y: at.y + at.height / 2 };
        await page.mouse.move(point.x, point.y);
        await page.getByRole('tooltip').waitFor(); // resting on it shows its preview
        await page.mouse.click(point.x, point.y, { button: 'right' });
        const entry = page.getByRole('menuitem').first();
        await entry.waitFor();
        assert.deepEqual(await tooltipsAt(page, point.x, point.y), [], `${label}: a tooltip where the right-click was`);

        // The pointer goes on to the menu's first entry and rests there past the preview's delay.
        const item = await entry.boundingBox();
        const onItem = { x: item.x + item.width / 2, y: item.y + item.height / 2 };
        await page.mouse.move(onItem.x, onItem.y, { steps: 4 });
        await app.settle({ within: 1000 });
        assert.deepEqual(await tooltipsAt(page, onItem.x, onItem.y), [], `${label}: a tooltip over the menu`);
        assert.ok(
          await entry.evaluate((el, p) => el.contains(document.elementFromPoint(p.x, p.y)), onItem),
          `${label}: something lies over the menu's first entry`,
        );
      }),
    );
  }
});

// Keys that reach the page behind the menu: heard on the window after the page's own listeners,
// as the map's panning keys and the editor's keys are.
const watchKeysBehind = (page) =>
  page.evaluate(() => {
    window.__keysBehind = [];
    window.addEventListener('keydown', (event) => window.__keysBehind.push(event.key));
  });

// The entry that holds the focus, by its text; '' when the focus is not on a menu entry.
const focusedEntry = (page) =>
  page.evaluate(() => {
    const el = document.activeElement;
    return el?.getAttribute('role') === 'menuitem' ? el.textContent.trim() : '';
  });

async function pressAll(page, keys) {
  const seen = [];
  for (const key of keys) {
    await page.keyboard.press(key);
    seen.push(await focusedEntry(page));
  }
  return seen;
}

test('the arrows, Home and End walk the entries of every menu, round at the ends; no key reaches the page behind', async (t) => {
  for (const { label, seed, reach, open } of MENUS.filter((menu) => !menu.focusFirst)) {
    await t.test(label, () =>
      withApp({ seed }, async (app) => {
        const { page } = app;
        await reach(page);
        const onMap = await page.locator('.map-world').count();
        const view = onMap ? await worldTransform(page) : null;
        await open(page);
        await page.waitForFunction(() => document.activeElement?.closest('[role="menu"]'));
        await watchKeysBehind(page);
        const entries = (await page.getByRole('menuitem').allTextContents()).map((text) => text.trim());
        assert.ok(entries.length >= 1, `${label}: entries ${entries}`);
        const last = entries.at(-1);

        const down = await pressAll(page, entries.map(() => 'ArrowDown'));
        assert.deepEqual(down, [...entries.slice(1), entries[0]], `${label}: ArrowDown`);
        assert.deepEqual(await pressAll(page, ['ArrowUp', 'ArrowUp']), [last, entries.at(-2) ?? last], `${label}: ArrowUp`);
        assert.deepEqual(await pressAll(page, ['Home', 'End']), [entries[0], last], `${label}: Home, End`);
        // Keys the menu has no use for leave the focus where it is, in the menu.
        assert.deepEqual(await pressAll(page, ['Tab', 'd', 'PageDown', 'ArrowLeft']), [last, last, last, last], `${label}: other keys`);

        await page.keyboard.press('Escape');
        await page.getByRole('menu').waitFor({ state: 'detached' });
        assert.deepEqual(await page.evaluate(() => window.__keysBehind), [], `${label}: keys that reached the page`);
        if (view) {
          await app.settle();
          assert.deepEqual(await worldTransform(page), view, `${label}: the map moved behind the menu`);
        }
      }),
    );
  }
});

test('an idea moves by the keyboard alone: Tab to its card, Shift+F10, the arrows to a state, Enter', async () => {
  await withApp({ seed: seedIdea }, async (app) => {
    const { page } = app;
    await mapReady(page);
    app.clearCommands();
    await page.locator('.map-canvas').click({ position: { x: 20, y: 20 } });
    const kettle = page.locator('.map-card', { hasText: 'Kettle' });
    for (let presses = 0; !(await kettle.evaluate((el) => el === document.activeElement)); presses += 1) {
      assert.ok(presses < 40, 'Tab never reached the card');
      await page.keyboard.press('Tab');
    }
    await page.keyboard.press('Shift+F10');
    await page.locator('.idea-context-menu').waitFor();
    assert.deepEqual(await pressAll(page, ['ArrowDown', 'ArrowDown']), ['导出到 Obsidian', 'Active']);
    await page.keyboard.press('Enter');
    await page.locator(`[data-state-id="${STATE.active}"] .map-card`, { hasText: 'Kettle' }).waitFor();
    assert.deepEqual(
      app.commandsNamed('idea_status').map((c) => c.args.workflowStateId),
      [STATE.active],
    );
  });
});

test('Space chooses the focused entry', async () => {
  await withApp({ seed: seedTodo }, async (app) => {
    const { page } = app;
    await reachTodos(page);
    app.clearCommands();
    await page.locator('.todo-row .todo-title').click({ button: 'right' });
    await page.waitForFunction(() => document.activeElement?.closest('[role="menu"]'));
    assert.deepEqual(await pressAll(page, ['End']), ['删除']);
    await page.keyboard.press(' ');
    await page.locator('.todo-row').waitFor({ state: 'detached' });
    assert.equal(app.commandsNamed('todo_delete').length, 1);
  });
});

// Each item with a menu of its own, how it takes the focus, and the menu that must open for it.
const MENU_KEY_ITEMS = [
  { label: 'a map card', seed: seedIdea, reach: mapReady, item: '.map-card', menu: '.idea-context-menu' },
  { label: 'a status list tile', seed: seedIdea, reach: openInboxList, item: '.status-tile', menu: '.idea-context-menu' },
  { label: 'an archive row', seed: seedArchived, reach: reachArchive, item: '.archive-row', menu: '.idea-context-menu' },
  { label: 'a todo', seed: seedTodo, reach: reachTodos, item: '.todo-row', focus: '.todo-check', menu: '.todo-context-menu' },
];

test('Shift+F10 and the Menu key on a focused item open its own menu at its bottom-left corner', async (t) => {
  for (const { label, seed, reach, item, focus, menu } of MENU_KEY_ITEMS) {
    for (const key of ['Shift+F10', 'ContextMenu']) {
      await t.test(`${label}, ${key}`, () =>
        withApp({ seed }, async (app) => {
          const { page } = app;
          await reach(page);
          await page.locator(focus ?? item).first().focus();
          await page.keyboard.press(key);
          await page.locator(menu).waitFor();
          await page.waitForFunction(() => document.activeElement?.closest('[role="menu"]'));
          assert.equal(await page.getByRole('menu').count(), 1, `${label}: one menu`);
          const at = await page.locator(item).first().boundingBox();
          const shown = await page.locator(menu).boundingBox();
          assert.ok(
            Math.abs(shown.x - at.x) <= 1 && Math.abs(shown.y - (at.y + at.height)) <= 1,
            `${label}: the menu at ${shown.x},${shown.y}, the item's bottom-left at ${at.x},${at.y + at.height}`,
          );
        }),
      );
    }
  }
});
