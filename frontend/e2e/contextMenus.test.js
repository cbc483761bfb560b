// Every right-click menu of the page: Escape closes it and the focus goes back to what held it
// before the menu opened; a menu opened over an idea has no tooltip over it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withApp } from './harness.js';
import { STATE, box, mapReady } from './mapHelpers.js';

// What holds the focus: a short description of document.activeElement.
const focused = (page) =>
  page.evaluate(() => {
    const el = document.activeElement;
    if (!el || el === document.body) return 'body';
    return `${el.tagName.toLowerCase()} ${el.getAttribute('aria-label') || el.textContent.trim()}`;
  });

// Notes what holds the focus at the moment a menu is asked for, before the page answers.
const watchFocusBeforeMenu = (page) =>
  page.evaluate(() =>
    window.addEventListener('contextmenu', () => (window.__focusBeforeMenu = document.activeElement), true),
  );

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
