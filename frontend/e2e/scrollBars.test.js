// The page draws its own scroll bars, so that they stand in its stacking order: an open menu over
// a scrolled card list, the help dialog's backdrop over the settings pane. (WebKitGTK draws the
// bars it is left to draw above everything, over menus and dialogs; the window's smoke check
// page_menu_keys shows it there.) Chromium shows the page's bars as it shows them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { showScrollBars, withApp } from './harness.js';
import { STATE, box, mapReady } from './mapHelpers.js';

showScrollBars();

// Every pane that scrolls vertically, with the width of its scroll bar; `outside` leaves out
// the panes inside that element.
const scrollBars = (page, outside = null) =>
  page.evaluate((outside) => {
    const skip = outside ? document.querySelector(outside) : null;
    return [...document.querySelectorAll('*')]
      .filter((el) => !skip?.contains(el))
      .filter((el) => /auto|scroll/.test(getComputedStyle(el).overflowY) && el.scrollHeight > el.clientHeight)
      .map((el) => {
        const style = getComputedStyle(el);
        const borders = parseFloat(style.borderLeftWidth) + parseFloat(style.borderRightWidth);
        const box = el.getBoundingClientRect();
        return {
          pane: el.classList[0],
          width: el.offsetWidth - el.clientWidth - borders,
          // a point on the bar: 3 px inside the pane's right border, halfway down
          x: box.right - parseFloat(style.borderRightWidth) - 3,
          y: box.top + box.height / 2,
        };
      });
  }, outside);

// Whether the element at each point lies inside `selector`.
const coveredBy = (page, selector, points) =>
  page.evaluate(
    ({ selector, points }) =>
      points.map(({ x, y }) => Boolean(document.elementFromPoint(x, y)?.closest(selector))),
    { selector, points },
  );

const seedMany = async (host) => {
  for (let n = 1; n <= 14; n += 1) await host.send('idea_add', { title: `Idea ${n}`, body: '' });
};

test('an open menu stands above a scrolled card list and its scroll bar', async () => {
  await withApp({ seed: seedMany }, async (app) => {
    const { page } = app;
    await mapReady(page);
    const list = box(page, STATE.inbox).locator('.state-card-list');
    await list.evaluate((el) => (el.scrollTop = 60));
    const bars = await scrollBars(page);
    const cardList = bars.find((bar) => bar.pane === 'state-card-list');
    assert.ok(cardList, `the card list scrolls: ${JSON.stringify(bars)}`);
    assert.equal(cardList.width, 6, 'the card list shows the page\'s thin bar');
    for (const bar of bars.filter((bar) => bar.pane !== 'state-card-list')) {
      assert.equal(bar.width, 10, `${bar.pane} shows the page's bar`);
    }

    // A right-click on a card wholly in view: the menu, 200 px wide at least, opens over the bar.
    const listBox = await list.boundingBox();
    const at = await list.locator('.map-card').evaluateAll((cards, listBox) => {
      const inView = cards
        .map((card) => card.getBoundingClientRect())
        .find((r) => r.top >= listBox.y && r.bottom <= listBox.y + listBox.height);
      return { x: inView.left + inView.width / 2, y: inView.top + inView.height / 2 };
    }, listBox);
    await page.mouse.click(at.x, at.y, { button: 'right' });
    const menu = page.locator('.idea-context-menu');
    await menu.waitFor();
    const shown = await menu.boundingBox();
    assert.ok(shown.x < cardList.x && shown.x + shown.width > cardList.x, 'the menu lies across the bar');
    const points = [];
    for (let y = shown.y + 4; y < Math.min(shown.y + shown.height, listBox.y + listBox.height); y += 8) {
      points.push({ x: cardList.x, y }, { x: shown.x + 4, y }, { x: shown.x + shown.width - 4, y });
    }
    assert.ok(points.length > 0);
    assert.deepEqual(await coveredBy(page, '.idea-context-menu', points), points.map(() => true));
  });
});

test('the help dialog\'s backdrop covers the settings pane and its scroll bar', async () => {
  await withApp({}, async (app) => {
    const { page } = app;
    await page.setViewportSize({ width: 1280, height: 600 });
    await page.locator('.rail-item[data-module="settings"]').click();
    await page.waitForSelector('main[data-active-module="settings"]');
    const behind = await scrollBars(page);
    assert.ok(behind.some((bar) => bar.pane === 'settings-view'), `the settings pane scrolls: ${JSON.stringify(behind)}`);
    for (const bar of behind) assert.equal(bar.width, 10, `${bar.pane} shows the page's bar`);

    await page.locator('.settings-view .v-button').first().click();
    const help = page.getByRole('dialog');
    await help.waitFor();
    await help.locator('.md-preview h1').waitFor();
    assert.deepEqual(
      await coveredBy(page, '.v-modal-overlay', behind),
      behind.map(() => true),
      'every bar behind the dialog lies under its backdrop',
    );
    for (const bar of await scrollBars(page)) assert.equal(bar.width, 10, `${bar.pane} shows the page's bar`);
  });
});
